#pragma once

#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <vector>

// A processor and its preset manager; the GoogleTest environment provides the message manager.
struct PresetFixtureState
{
    KelvoEQAudioProcessor processor;
    PresetManager presets{processor.apvts};

    float value(const juce::String& id) const { return processor.apvts.getRawParameterValue(id)->load(); }
    float band(int index, const char* key) const { return value(KelvoEQAudioProcessor::bandID(index, key)); }

    void set(const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }
    void setBand(int index, const char* key, float plainValue)
    {
        set(KelvoEQAudioProcessor::bandID(index, key), plainValue);
    }

    /** Every parameter's normalised value, in host order. */
    std::vector<float> snapshot() const
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back(parameter->getValue());
        return values;
    }
};

inline juce::var parseJson(const juce::String& text)
{
    return juce::JSON::parse(text);
}
