// The mastering limiter against two anchors on the same material, each brought to the same loudness:
// x42's Digital Peak Limiter (LV2, hosted through the render tool's hosting code, true-peak mode on) and
// ffmpeg's loudnorm in its dynamic mode (its output file is made by run-anchors.sh). For each: the
// loudness reached, the true peak by the project's meter and how far it passes the ceiling, the largest
// sample peak, and the null residual: how much the output differs from the input times one gain (the
// best-fitting one, at the best-fitting delay), relative to the signal.
// Usage: kelvo-limiter-anchors INPUT.wav TARGET_LUFS CEILING_DBTP [FFMPEG_OUTPUT.wav]
#include "hosting/PluginLoader.h"
#include "analysis/LoudnessReport.h"
#include "dsp/TruePeakLimiter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>

namespace
{
constexpr int kBlock = 1024;
constexpr const char* kX42Uri = "http://gareus.org/oss/lv2/dpl#stereo";

juce::AudioBuffer<float> readFile(const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct Figures
{
    float lufs = 0.0f, truePeak = 0.0f, samplePeak = 0.0f;
    double residualDb = 0.0;
    int delay = 0;
    double gainDb = 0.0;
};

/** Residual of `out` against a*`in` shifted by a delay, minimised over delays in [-range, range]. */
void nullResidual(const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int range, Figures& f)
{
    const int n = std::min(in.getNumSamples(), out.getNumSamples());
    f.residualDb = HUGE_VAL;
    for (int d = -range; d <= range; ++d)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
            for (int i = std::max(0, -d); i < n - std::max(0, d); ++i)
            {
                const double x = in.getSample(ch, i), y = out.getSample(ch, i + d);
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
        const double a = xy / xx;
        const double residual = yy - 2.0 * a * xy + a * a * xx;
        const double db = 10.0 * std::log10(std::max(residual, 1.0e-30) / (a * a * xx));
        if (db < f.residualDb)
        {
            f.residualDb = db;
            f.delay = d;
            f.gainDb = 20.0 * std::log10(a);
        }
    }
}

Figures measure(const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, double rate, int range)
{
    Figures f;
    const auto report = LoudnessReport::measure(out, rate);
    f.lufs = report.integratedLufs;
    f.truePeak = report.truePeakDbtp;
    f.samplePeak = report.samplePeakDbfs;
    nullResidual(in, out, range, f);
    return f;
}

using Limiter = std::function<juce::AudioBuffer<float>(const juce::AudioBuffer<float>&)>;

/** Finds the input gain at which `limit` reaches the target loudness (secant steps on what it measured). */
juce::AudioBuffer<float> toTarget(const juce::AudioBuffer<float>& in, double rate, double target, const Limiter& limit,
                                  double& gainDb)
{
    gainDb = target - LoudnessReport::measure(in, rate).integratedLufs;
    double previousGain = 0.0, previousLufs = 0.0;
    juce::AudioBuffer<float> out;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        juce::AudioBuffer<float> scaled(in);
        scaled.applyGain(juce::Decibels::decibelsToGain((float)gainDb));
        out = limit(scaled);
        const double lufs = LoudnessReport::measure(out, rate).integratedLufs;
        if (std::abs(lufs - target) < 0.02)
            break;
        double slope = 1.0;
        if (attempt > 0 && std::abs(gainDb - previousGain) > 1.0e-6)
            slope = juce::jlimit(0.2, 1.0, (lufs - previousLufs) / (gainDb - previousGain));
        previousGain = gainDb;
        previousLufs = lufs;
        gainDb += juce::jlimit(-6.0, 6.0, (target - lufs) / slope);
    }
    return out;
}

/** Runs a whole buffer through in blocks, feeding `latency` samples of silence after it and dropping as
    many from the start. */
template <typename Process>
juce::AudioBuffer<float> runDelayed(const juce::AudioBuffer<float>& in, int channelsForHost, int latency, Process&& process)
{
    const int n = in.getNumSamples();
    juce::AudioBuffer<float> out(in.getNumChannels(), n);
    juce::AudioBuffer<float> block(std::max(channelsForHost, in.getNumChannels()), kBlock);
    int written = -latency;
    for (int pos = 0; pos < n + latency; pos += kBlock)
    {
        const int len = std::min(kBlock, n + latency - pos);
        block.setSize(block.getNumChannels(), len, false, false, true);
        block.clear();
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
            if (pos < n)
                block.copyFrom(ch, 0, in, ch, pos, std::min(len, n - pos));
        process(block);
        for (int i = 0; i < len; ++i, ++written)
            if (written >= 0 && written < n)
                for (int ch = 0; ch < in.getNumChannels(); ++ch)
                    out.setSample(ch, written, block.getSample(ch, i));
    }
    return out;
}

bool setByText(juce::AudioProcessor& p, const juce::String& name, const juce::String& text)
{
    for (auto* prm : p.getParameters())
        if (prm->getName(100).equalsIgnoreCase(name))
        {
            prm->setValue(prm->getValueForText(text));
            return true;
        }
    return false;
}

void print(const char* name, const Figures& f, float ceiling)
{
    std::printf("%-34s %+8.2f %9.2f %9.2f %9.3f %9.2f %10.1f %6d\n", name, f.gainDb, f.lufs, f.truePeak,
                std::max(0.0f, f.truePeak - ceiling), f.samplePeak, f.residualDb, f.delay);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: kelvo-limiter-anchors INPUT.wav TARGET_LUFS CEILING_DBTP [FFMPEG_OUTPUT.wav]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    double rate = 0.0;
    const auto input = readFile(juce::File(argv[1]), rate);
    const double target = std::atof(argv[2]);
    const auto ceiling = (float)std::atof(argv[3]);
    if (input.getNumChannels() != 2)
    {
        std::cerr << "kelvo-limiter-anchors: error: expected a stereo WAV\n";
        return 1;
    }

    std::printf("%-34s %8s %9s %9s %9s %9s %10s %6s\n", "", "gain dB", "LUFS", "dBTP", "over dB", "peak dBFS",
                "null dB", "delay");

    {
        Figures f;
        const auto out = toTarget(input, rate, target, [&](const juce::AudioBuffer<float>& in) {
            TruePeakLimiter limiter;
            TruePeakLimiter::Settings settings;
            settings.ceilingDbtp = ceiling;
            limiter.prepare(rate, 2, kBlock, settings);
            return runDelayed(in, 2, limiter.getLatencySamples(), [&](juce::AudioBuffer<float>& b) { limiter.process(b); });
        }, f.gainDb);
        auto m = measure(input, out, rate, 4);
        m.gainDb = f.gainDb;
        print("KELVO TruePeakLimiter", m, ceiling);
    }

    {
        auto loaded = loadProcessor(kX42Uri, rate, kBlock);
        if (loaded.processor == nullptr)
            std::printf("%-34s %s\n", "x42 Digital Peak Limiter", loaded.error.toRawUTF8());
        else
        {
            auto& p = *loaded.processor;
            juce::String error;
            applyLayout(p, 2, 0, error);
            p.setNonRealtime(true);
            p.setRateAndBufferSizeDetails(rate, kBlock);
            p.prepareToPlay(rate, kBlock);
            const int channels = std::max(2, hostBufferChannels(p));
            juce::MidiBuffer midi;
            auto configure = [&] {
                // Parameters set before preparing are lost with JUCE's LV2 hosting; set them after.
                const bool ok = setByText(p, "Threshold", juce::String(ceiling)) && setByText(p, "Input Gain", "0") &&
                                setByText(p, "Release Time", "0.1");
                setByText(p, "True Peak", "1");
                juce::AudioBuffer<float> silence(channels, kBlock);
                silence.clear();
                p.processBlock(silence, midi);
                return ok;
            };
            if (!configure())
            {
                std::printf("x42 parameters:");
                for (auto* prm : p.getParameters())
                    std::printf(" '%s'", prm->getName(100).toRawUTF8());
                std::printf("\n");
            }
            const int latency = p.getLatencySamples();
            Figures f;
            const auto out = toTarget(input, rate, target, [&](const juce::AudioBuffer<float>& in) {
                p.reset();
                return runDelayed(in, channels, latency, [&](juce::AudioBuffer<float>& b) { p.processBlock(b, midi); });
            }, f.gainDb);
            auto m = measure(input, out, rate, 64);
            m.gainDb = f.gainDb;
            print("x42 Digital Peak Limiter (TP)", m, ceiling);
        }
    }

    if (argc > 4)
    {
        double ffRate = 0.0;
        const auto ff = readFile(juce::File(argv[4]), ffRate);
        // Its gain moves all the time; the column shows the one constant that fits its output best.
        const auto m = measure(input, ff, rate, 64);
        print("ffmpeg loudnorm (dynamic)", m, ceiling);
    }
    return 0;
}
