#pragma once

#include "RenderOptions.h"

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

/** Renders options.input to options.output. On failure returns false with a one-line reason, and no
    output file is created or changed: the audio goes to a temporary file beside the target that only
    replaces it once complete. */
bool renderFile(const RenderOptions& options, RenderSummary& summary, juce::String& error,
                std::function<void(double)> progress = {});

juce::String formatSummary(const RenderOptions& options, const RenderSummary& summary);
