// Writes the demo programme the run command renders: a few seconds of bass, chords, hats and a sweep,
// so an equaliser setting is audible on it. Deterministic, so repeated demos compare.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kSeconds = 8.0;

float note(double t, double hz, double decay)
{
    return (float)(std::sin(juce::MathConstants<double>::twoPi * hz * t) * std::exp(-t * decay));
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvo-demo-signal OUTPUT.wav" << std::endl;
        return 2;
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));

    const int total = (int)(kRate * kSeconds);
    juce::AudioBuffer<float> audio(2, total);
    juce::Random random(2026);
    const double chord[] = {220.0, 277.18, 329.63, 440.0};
    const double beat = 0.5;

    for (int i = 0; i < total; ++i)
    {
        const double t = i / kRate;
        const double tb = std::fmod(t, beat);
        const float bass = 0.35f * note(tb, 55.0, 3.0);
        float pad = 0.0f;
        for (double hz : chord)
            pad += 0.06f * (float)std::sin(juce::MathConstants<double>::twoPi * hz * t);
        const float hat = std::fmod(t + 0.25, beat) < 0.03 ? 0.15f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        const float sweep = 0.05f * (float)std::sin(juce::MathConstants<double>::twoPi * 40.0 * kSeconds /
                                                     std::log(400.0) * (std::pow(400.0, t / kSeconds) - 1.0));
        audio.setSample(0, i, bass + pad + hat + sweep);
        audio.setSample(1, i, bass + 0.9f * pad - hat + sweep);
    }

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), kRate, 2, 24, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(audio, 0, total))
    {
        std::cerr << "kelvo-demo-signal: error: cannot write '" << file.getFullPathName() << "'" << std::endl;
        return 1;
    }
    std::cout << "demo signal: " << file.getFullPathName() << " (" << kSeconds << " s, 48 kHz stereo)" << std::endl;
    return 0;
}
