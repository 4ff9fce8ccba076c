#include "gui/model/LatencyReadout.h"

LatencyReadout LatencyReadout::describe(int mode, int latencySamples, double sampleRate, int factor)
{
    const float ms = sampleRate > 0.0 ? (float)(latencySamples * 1000.0 / sampleRate) : 0.0f;
    const auto milliseconds = juce::String(ms, 1) + " ms";

    LatencyReadout readout;
    if (mode == 2)
        readout.text = "LIN " + milliseconds;
    else if (mode == 1)
        readout.text = "NAT " + milliseconds;
    else
        // Zero Latency still has a delay when the oversampler or Phase Fix adds one: show what the host
        // compensates rather than a "0 ms" that would be wrong.
        readout.text = latencySamples > 0 ? milliseconds : juce::String("0 ms");
    if (factor >= 4)
        readout.text << "  " << factor << "x CPU!";
    else if (factor >= 2)
        readout.text << "  " << factor << "x";
    readout.warm = mode == 2 || factor >= 4;
    return readout;
}
