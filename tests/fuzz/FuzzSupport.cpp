#include "FuzzSupport.h"

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Value-tree states and their timers need the message manager; it lives until the process ends.
struct Runtime
{
    juce::ScopedJuceInitialiser_GUI initialiser;
    KelvoEQAudioProcessor processor;
    juce::AudioBuffer<float> buffer{4, kBlock}; // main pair plus sidechain pair
    juce::MidiBuffer midi;
    juce::Random random{1};

    Runtime() { processor.prepareToPlay(kRate, kBlock); }
};

Runtime& runtime()
{
    // Never destroyed: libFuzzer may leave through exit() from any thread.
    static auto* instance = new Runtime();
    return *instance;
}
} // namespace

KelvoEQAudioProcessor& processor()
{
    return runtime().processor;
}

juce::MemoryBlock savedState(KelvoEQAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    return blob;
}

void processOneBlock(KelvoEQAudioProcessor& p)
{
    auto& rt = runtime();
    p.handleUpdateNowIfNeeded();
    for (int ch = 0; ch < rt.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < kBlock; ++i)
            rt.buffer.setSample(ch, i, rt.random.nextFloat() * 0.5f - 0.25f);
    p.processBlock(rt.buffer, rt.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            check(std::isfinite(rt.buffer.getSample(ch, i)), "a block produced a sample that is not finite");
}

juce::File writeTemporaryFile(const uint8_t* data, size_t size, const juce::String& extension)
{
    static const juce::File folder = []
    {
        auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("kelvo-fuzz-" + juce::String((int)::getpid()));
        dir.createDirectory();
        return dir;
    }();
    static const bool removedAtExit = []
    {
        std::atexit([] { folder.deleteRecursively(); });
        return true;
    }();
    juce::ignoreUnused(removedAtExit);

    auto file = folder.getChildFile("input" + extension);
    file.deleteFile();
    juce::FileOutputStream out(file);
    check(out.openedOk() && out.write(data, size), "cannot write the temporary input file");
    out.flush();
    return file;
}

void fail(const char* what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
} // namespace fuzzsupport
