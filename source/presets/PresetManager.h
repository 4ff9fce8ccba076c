#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/FactoryPresetLibrary.h"

/** Converts between preset documents (JSON) and the live parameters, and reads and writes preset files.

    A document holds a few global settings and the bands that are on; loading one switches every other band
    off. Every write goes through the parameter's notifying setter inside a change gesture, so the host and
    the undo history see preset loads; grouping them into one undo step is the caller's choice.
    Message thread only.
*/
class PresetManager
{
public:
    using FactoryEntry = FactoryPresetEntry;

    explicit PresetManager(juce::AudioProcessorValueTreeState& state) : parameters(state) {}

    /** Applies a document. Returns false, changing nothing, when it is not a JSON object. */
    bool applyJSON(const juce::var& document);

    /** The current parameters as a document named `name`. */
    juce::var captureCurrent(const juce::String& name) const;

    /** Writes `captureCurrent(name)`, replacing `file` as a whole. Returns false, leaving any existing
        file untouched, when the file cannot be written completely. */
    bool saveToFile(const juce::File& file, const juce::String& name) const;

    /** Reads and applies a preset file. A missing file, an empty path, a folder or text that is not a JSON
        object changes nothing; returns whether a document was applied. */
    bool loadFromFile(const juce::File& file);

    /** The factory documents in resource order, with their "name"s index-aligned in `names`. */
    static juce::Array<juce::var> factoryResourceData(juce::StringArray& names);

private:
    void setParameter(const juce::String& id, double value);
    float getParameter(const juce::String& id) const;

    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE(PresetManager)
};
