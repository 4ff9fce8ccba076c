#pragma once

#include "presets/CurrentPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

/** The preset actions of the top bar, each one named undo step (see ParameterEdit): loading a factory
    preset, loading a preset file, and resetting to the default settings. Each also names what it loaded
    (CurrentPreset) in its step, so undo brings back the earlier name too. A file that cannot be loaded
    changes nothing, and the result says why. Message thread only. */
class PresetActions
{
public:
    PresetActions(juce::AudioProcessorValueTreeState& stateToEdit, juce::UndoManager& undo,
                  PresetManager& presetManager, CurrentPreset& current)
        : state(stateToEdit), undoManager(undo), presets(presetManager), currentPreset(current)
    {
    }

    /** Applies a preset document (one of the factory documents) and names the result `preset`. Fails,
        changing nothing, for a document that is not an object. */
    juce::Result loadDocument(const juce::var& document, const CurrentPreset::Identity& preset,
                              const juce::String& undoName = "Load Factory Preset");

    /** Reads and applies a preset file, named after the file. */
    juce::Result loadFile(const juce::File& file, const juce::String& undoName = "Load Preset");

    /** Trims, modes and analyser speed back to their defaults and every band off and flat; band types,
        frequencies, slopes, dynamics settings and the analyser tilt stay. Named "Default (Init)". */
    void resetToDefault();

    /** The preset document in `file`, or a failed result that says why there is none. A JSON object with
        neither a "global" object nor a "bands" array is some other program's file, not a preset. */
    static juce::Result readPresetFile(const juce::File& file, juce::var& document);

private:
    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    PresetManager& presets;
    CurrentPreset& currentPreset;
};
