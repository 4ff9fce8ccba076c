#pragma once

#include "Soak.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

/** Helpers for driving the built plug-in the way a strict host validator does. */
namespace validation
{
/** The built VST3, loaded through the framework's hosting, prepared with the given layout. Null (with
    a test failure) when it cannot be loaded. */
std::unique_ptr<juce::AudioProcessor> loadVst3(double sampleRate, int blockSize, int mainChannels = 2,
                                               int sidechainChannels = 0);

/** The plug-in's own parameters: the host adds a bypass switch of its own, which is not ours. */
std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioProcessor& processor);

/** A parameter by host-visible name; fails the test when it is missing. */
juce::AudioProcessorParameter& parameter(juce::AudioProcessor& processor, const juce::String& name);
void set(juce::AudioProcessor& processor, const juce::String& name, float normalised);

/** The structural settings a processing mode is made of; every combination is a separate engine. */
struct Structure
{
    int procMode = 0; // "Zero Latency", "Natural Phase", "Linear Phase"
    int osMode = 0;   // 1x, 2x, 4x, 8x
    bool phaseFix = false;
    int pfMode = 1;
    float phaseFixAmount = 0.5f;
};
void setStructure(juce::AudioProcessor& processor, const Structure& structure);
juce::String describe(const Structure& structure);
/** How GoogleTest prints a structure in failure messages. */
void PrintTo(const Structure& structure, std::ostream* os);
/** All 24 combinations of mode, oversampling factor and Phase Fix. */
std::vector<Structure> everyStructure();

/** A test name for a structure, e.g. "NaturalPhase4xPhaseFix". */
std::string testName(const ::testing::TestParamInfo<Structure>& param);

/** A working mix setting: static and dynamic bands of several types, two following the sidechain. */
void applyBusySetting(juce::AudioProcessor& processor);


/** Noise on the main channels (each its own), a gated louder noise on the sidechain channels. */
class Programme
{
public:
    explicit Programme(juce::int64 seed) : random(seed) {}
    void fill(juce::AudioBuffer<float>& buffer, int mainChannels, int samples, float peak = 0.5f);

private:
    juce::Random random;
    juce::int64 position = 0;
};

/** Processes `samples` of audio in blocks of `blockSize` while the message thread keeps running,
    checking every output sample; `silentTail` trailing seconds of silence show up subnormals in decays. */
soak::OutputCheck processFor(juce::AudioProcessor& processor, double seconds, int blockSize,
                             Programme& programme, double silentTail = 0.0);

/** With the flat curve set, lets the plug-in finish any reconfiguration and kernel design (up to
    `timeoutMs` of wall time), then measures its delay by cross-correlating output against input. */
struct LatencyCheck
{
    int reported = -1;
    soak::DelayEstimate measured;
};
LatencyCheck settleAndMeasureLatency(juce::AudioProcessor& processor, int blockSize, int timeoutMs = 20000);

/** Runs blocks on a thread of its own, as a host's audio thread does, until stopped. */
class AudioThread
{
public:
    AudioThread(juce::AudioProcessor& processor, int blockSize, juce::int64 seed,
                std::function<int(int)> nextBlockSize = {});
    ~AudioThread();

    void stop();
    long blocks() const { return blockCount.load(); }
    const soak::OutputCheck& output() const { return check; } // valid after stop()

private:
    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    std::atomic<long> blockCount{0};
    soak::OutputCheck check;
    std::thread thread;
};
} // namespace validation
