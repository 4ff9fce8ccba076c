// Audio files read by the render tool, opened through juce::AudioFormatManager by extension exactly as the
// tool opens them, after the same structural check. The first byte picks the extension; the rest is the file. Opening, the header checks
// the tool makes, reading blocks from the start and the end, and the loudness and mix-problem measurement
// of --analyze must not crash.
#include "FuzzSupport.h"

#include "AudioFileGuard.h"
#include "FileReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace
{
constexpr int kBlock = 4096;
constexpr juce::int64 kMaxFramesRead = 1 << 16; // keeps a header that claims hours from stalling the run
// measureFile allocates the whole file at the length its header claims, however little data follows;
// only headers that claim little are measured here, so that known limit does not end every run. The
// bound also keeps one input inside the fuzzer's 10 s timeout: measuring a million samples takes under a
// second in a release build but about 17 s with the sanitizers and coverage instrumentation.
constexpr juce::int64 kMaxSamplesMeasured = 1 << 18;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const extensions[] = {".wav", ".aiff", ".flac", ".ogg"};
    if (size == 0)
        return 0;

    static auto* formats = []
    {
        fuzzsupport::processor(); // brings up JUCE's runtime
        auto* manager = new juce::AudioFormatManager();
        manager->registerBasicFormats();
        return manager;
    }();

    const auto file = fuzzsupport::writeTemporaryFile(data + 1, size - 1, extensions[data[0] % 4]);
    juce::String damage;
    if (!checkAudioFileStructure(file, damage))
    {
        fuzzsupport::check(damage.isNotEmpty(), "damaged file refused without a reason");
        return 0;
    }
    std::unique_ptr<juce::AudioFormatReader> reader(formats->createReaderFor(file));
    if (reader == nullptr)
        return 0;
    // The tool's own checks before it reads anything; see openReader and measureFile.
    if (reader->numChannels < 1 || reader->numChannels > 8 || reader->sampleRate <= 0.0 ||
        reader->lengthInSamples < 0)
        return 0;

    const int channels = (int)reader->numChannels;
    juce::AudioBuffer<float> buffer(channels, kBlock);
    const auto length = reader->lengthInSamples;
    const auto head = juce::jmin(length, kMaxFramesRead);
    for (juce::int64 pos = 0; pos < head; pos += kBlock)
    {
        // std::min: with juce_dsp in view, juce::jmin<juce::int64> also weighs the SIMDRegister overload,
        // which cannot be built for a 64-bit integer.
        const int n = (int)std::min<juce::int64>(kBlock, head - pos);
        reader->read(&buffer, 0, n, pos, true, channels > 1);
    }
    // The tail, and a block that runs past the end, as the last block of a render does.
    const auto tail = std::max<juce::int64>(0, length - kBlock / 2);
    reader->read(&buffer, 0, kBlock, tail, true, channels > 1);

    if (length * channels <= kMaxSamplesMeasured)
    {
        FileReport report;
        juce::String error;
        if (!measureFile(file, report, error))
            fuzzsupport::check(error.isNotEmpty(), "measureFile failed without a reason");
    }
    return 0;
}
