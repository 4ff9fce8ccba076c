#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

/** Counts what the host would see of edits: value changes and change gestures, per parameter index. */
struct HostGestureCounter : juce::AudioProcessorListener
{
    std::map<int, int> begins, ends, changes;
    int openGestures = 0;
    int gestureWithoutBegin = 0;
    int changesOutsideGesture = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ++changes[index];
        if (openGestures == 0)
            ++changesOutsideGesture;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        ++openGestures;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        if (--openGestures < 0)
            ++gestureWithoutBegin;
    }

    int totalBegins() const
    {
        int total = 0;
        for (const auto& [index, count] : begins)
            total += count;
        return total;
    }
};

/** A processor with helpers to read and write parameters the way a host would. */
struct EditFixtureState
{
    KelvoEQAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.apvts;
    juce::UndoManager& undo = processor.undoManager;

    float value(const juce::String& id) const { return state.getRawParameterValue(id)->load(); }
    float band(int index, const char* key) const { return value(KelvoEQAudioProcessor::bandID(index, key)); }

    /** A host write: no gesture, flushed into the history as a step of its own. */
    void hostSet(const juce::String& id, float plainValue)
    {
        auto* parameter = state.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }
    void hostSetBand(int index, const char* key, float plainValue)
    {
        hostSet(KelvoEQAudioProcessor::bandID(index, key), plainValue);
    }

    /** Starts a test from a clean history with everything flushed. */
    void clearHistory()
    {
        state.copyState();
        undo.clearUndoHistory();
        undo.beginNewTransaction();
    }

    std::vector<float> snapshot() const
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back(parameter->getValue());
        return values;
    }

    int parameterIndex(const juce::String& id) const { return state.getParameter(id)->getParameterIndex(); }
};

/** Every normalised value equal within a float rounding, parameter by parameter. */
inline ::testing::AssertionResult sameValues(const std::vector<float>& actual,
                                             const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "different parameter counts";
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > 1.0e-6f)
            return ::testing::AssertionFailure()
                   << "parameter " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}
