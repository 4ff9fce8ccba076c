#include "plugin/PluginProcessor.h"
#include "plugin/ParameterTables.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// A range that is linear in log-frequency: equal knob travel per octave.
juce::NormalisableRange<float> logRange(float start, float end)
{
    return juce::NormalisableRange<float>(
        start, end,
        [](float s, float e, float p) {
            return (float)juce::jlimit((double)s, (double)e, s * std::pow((double)e / s, (double)p));
        },
        [](float s, float e, float v) {
            return (float)juce::jlimit(0.0, 1.0, std::log((double)v / s) / std::log((double)e / s));
        });
}

juce::NormalisableRange<float> linearRange(float start, float end, float step)
{
    return juce::NormalisableRange<float>(start, end, step);
}

juce::ParameterID pid(const juce::String& id)
{
    return juce::ParameterID{id, 1};
}

void addFloat(Layout& layout, const juce::String& id, const juce::String& name,
              juce::NormalisableRange<float> range, float def)
{
    layout.add(std::make_unique<juce::AudioParameterFloat>(pid(id), name, range, def));
}

void addChoice(Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
               int def)
{
    layout.add(std::make_unique<juce::AudioParameterChoice>(pid(id), name, choices, def));
}

void addBool(Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(pid(id), name, def));
}

float defaultBandFrequency(int band)
{
    return (float)(30.0 * std::pow(16000.0 / 30.0, band / 23.0));
}

int defaultBandType(int band)
{
    if (band == 0)
        return 3; // Low Cut
    if (band == kNumBands - 1)
        return 4; // High Cut
    return 0;     // Bell
}
} // namespace

juce::String KelvoEQAudioProcessor::bandID(int band, const char* key)
{
    return "b" + juce::String(band) + "_" + key;
}

juce::AudioProcessorValueTreeState::ParameterLayout KelvoEQAudioProcessor::createParameterLayout()
{
    Layout layout;

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto name = "Band " + juce::String(b + 1);
        auto id = [b](const char* key) { return bandID(b, key); };

        addBool(layout, id("on"), name + " On", b <= 2);
        addChoice(layout, id("type"), name + " Type", kTypeNames, defaultBandType(b));
        addFloat(layout, id("freq"), name + " Freq", logRange(20.0f, 20000.0f), defaultBandFrequency(b));
        addFloat(layout, id("gain"), name + " Gain", linearRange(-30.0f, 30.0f, 0.01f), 0.0f);
        addFloat(layout, id("q"), name + " Q", logRange(0.1f, 30.0f), 0.707f);
        addChoice(layout, id("slope"), name + " Slope", kSlopeNames, 1);
        addBool(layout, id("solo"), name + " Solo", false);
        addChoice(layout, id("chan"), name + " Channel", kBandChannelNames, 0);
        addBool(layout, id("dyn"), name + " Dynamic", false);
        addFloat(layout, id("dthr"), name + " Dyn Thresh", linearRange(-60.0f, 0.0f, 0.1f), -24.0f);
        addFloat(layout, id("drat"), name + " Dyn Ratio", linearRange(1.0f, 20.0f, 0.1f), 2.0f);
        addFloat(layout, id("datk"), name + " Dyn Attack", linearRange(0.1f, 100.0f, 0.1f), 15.0f);
        addFloat(layout, id("drel"), name + " Dyn Release", linearRange(10.0f, 1000.0f, 1.0f), 150.0f);
        addBool(layout, id("extsc"), name + " External SC", false);
    }

    addFloat(layout, "inGain", "Input Gain", linearRange(-24.0f, 24.0f, 0.01f), 0.0f);
    addFloat(layout, "outGain", "Output Gain", linearRange(-24.0f, 24.0f, 0.01f), 0.0f);
    addBool(layout, "autoGain", "Auto Gain", false);
    addBool(layout, "bypass", "Bypass", false);
    addChoice(layout, "chanMode", "Channel Mode", kChanModes, 0);
    addFloat(layout, "anaSpeed", "Analyzer Speed", linearRange(0.0f, 1.0f, 0.001f), 0.5f);
    addChoice(layout, "procMode", "Processing Mode", kProcModeNames, 0);
    addChoice(layout, "osMode", "Oversampling", kOversamplingNames, 0);
    addBool(layout, "phaseFix", "Phase Fix", false);
    addFloat(layout, "phaseFixAmt", "Phase Fix Amount", linearRange(0.0f, 1.0f, 0.25f), 0.5f);
    addChoice(layout, "pfMode", "Phase Fix Mode", kPhaseFixModeNames, 1);
    addChoice(layout, "polFlip", "Polarity Flip", kPolarityNames, 0);
    addChoice(layout, "anaTilt", "Analyzer Tilt", kAnalyzerTiltNames, 2);

    return layout;
}
