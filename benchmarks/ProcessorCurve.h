#pragma once

#include "BenchmarkCurves.h"
#include "plugin/PluginProcessor.h"

// Sets a parameter in plain units, as the host would.
inline void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plain)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plain));
}

// Puts a curve on the processor through its parameters; the bands beyond it are switched off.
inline void setCurve(KelvoEQAudioProcessor& p, const std::vector<BenchBand>& curve)
{
    for (int b = 0; b < kNumBands; ++b)
        setParam(p, KelvoEQAudioProcessor::bandID(b, "on"), 0.0f);
    for (size_t i = 0; i < curve.size(); ++i)
    {
        auto id = [i](const char* key) { return KelvoEQAudioProcessor::bandID((int)i, key); };
        setParam(p, id("on"), 1.0f);
        setParam(p, id("type"), (float)curve[i].type);
        setParam(p, id("slope"), (float)curve[i].slopeChoice);
        setParam(p, id("freq"), curve[i].freq);
        setParam(p, id("gain"), curve[i].gain);
        setParam(p, id("q"), curve[i].q);
    }
}
