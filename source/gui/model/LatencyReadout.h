#pragma once

#include <juce_core/juce_core.h>

/** The top bar's latency and CPU read-out for the active processing mode and oversampling factor:
    "LIN 42.7 ms", "NAT 5.3 ms" or "0 ms", then "  2x" or "  4x CPU!" when oversampling. */
struct LatencyReadout
{
    juce::String text;
    bool warm = false; // drawn in the warning colour: Linear Phase, or 4x and more oversampling

    /** `mode` 0 Zero Latency, 1 Natural Phase, 2 Linear Phase; latency in samples at `sampleRate`. */
    static LatencyReadout describe(int mode, int latencySamples, double sampleRate, int oversamplingFactor);
};
