#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

struct RenderSummary
{
    double seconds = 0.0;
    double sampleRate = 0.0;
    int channels = 0;
    int bitDepth = 0;
    float peakIn = 0.0f;
    float peakOut = 0.0f;
    int latency = 0;
    juce::String processor;
};

/** Optional views of the audio as it passes: the input as read (its own length, no padding) and the
    output as written (the plug-in's latency already removed), each with only the programme's channels. */
struct RenderTaps
{
    std::function<void(const juce::AudioBuffer<float>&)> input;
    std::function<void(const juce::AudioBuffer<float>&)> output;
};

/** Renders options.input to options.output. On failure returns false with a one-line reason, and no
    output file is created or changed: the audio goes to a temporary file beside the target that only
    replaces it once complete. An interruption (Ctrl-C) stops it the same way. */
bool renderFile(const RenderOptions& options, RenderSummary& summary, juce::String& error,
                std::function<void(double)> progress = {}, const RenderTaps& taps = {});

// Two names for one file (a symlink, a hard link, "./x" versus "x") count as the same file.
bool sameFile(const juce::File& a, const juce::File& b);

/** The writer format for an output file name (WAV, AIFF or FLAC), or null for any other. */
juce::AudioFormat* outputFormatFor(juce::AudioFormatManager& formats, const juce::File& file);

/** The bit depth an output gets: --bit-depth, else the input's own (32 for floating point). */
int outputBitDepth(const RenderOptions& options, const juce::AudioFormatReader& input);

juce::String formatSummary(const RenderOptions& options, const RenderSummary& summary);
