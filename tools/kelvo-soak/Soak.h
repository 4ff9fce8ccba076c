#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** Long-running stress of the processor: hours of host life compressed into minutes of audio. Shared
    by the kelvo-soak tool and the short version in the validation tests. */
namespace soak
{
/** Dispatches this thread's pending messages (it must be the JUCE message thread) for the given time;
    hosts do this between callbacks, and the processor's reconfiguration only runs from here. */
void pumpMessages(int milliseconds);

/** Threads of this process, from /proc/self/task, with their names. */
juce::StringArray threadNames();

/** The lag in [0, maxLag] at which `output` best matches `input`, with the normalised correlation
    there (1 for an exact delayed copy). `length` samples of output are compared. */
struct DelayEstimate
{
    int lag = -1;
    double correlation = 0.0;
};
DelayEstimate measureDelay(const float* input, const float* output, int length, int maxLag);

/** Running tally of what a host would object to in the output. */
struct OutputCheck
{
    bool finite = true;
    long subnormals = 0;
    float peak = 0.0f;

    void scan(const juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept;
    void merge(const OutputCheck& other) noexcept;
    float peakDb() const noexcept { return juce::Decibels::gainToDecibels(peak, -200.0f); }
};

/** A processor's parameters by host-visible name, so linked and hosted instances are driven alike. */
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name);

/** Normalised value of choice `index` among `count` choices (also 0/1 for switches). */
inline float choiceValue(int index, int count)
{
    return count > 1 ? (float)index / (float)(count - 1) : 0.0f;
}

/** Sets every band off, trims to 0 dB and every switch that colours the sound off, so the processor's
    output is its input delayed by the reported latency. Structural parameters are left alone. */
void setFlatCurve(juce::AudioProcessor& processor);

struct Options
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double secondsPerMode = 60.0;
    juce::int64 seed = 1;
    std::vector<int> modes{0, 1, 2};
    double maxOutputDb = 24.0;
};

struct ModeReport
{
    int procMode = 0;
    double audioSeconds = 0.0;
    long blocks = 0;
    long structuralChanges = 0;
    int reconfigurations = 0;
    OutputCheck output;
    int reportedLatency = -1;
    DelayEstimate measured;
    juce::String finalStructure; // the structural settings the latency was measured at
    juce::StringArray failures;
};

struct Report
{
    std::vector<ModeReport> modes;
    juce::StringArray threadsBefore, threadsAfter;
    juce::StringArray failures;
    bool passed() const;
};

/** Runs the soak on the linked processor, one fresh instance per mode. Must be called on the JUCE
    message thread; audio runs on a thread of its own. `log` receives one line per finished mode. */
Report run(const Options& options, const std::function<void(const juce::String&)>& log = {});
} // namespace soak
