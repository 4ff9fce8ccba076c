#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads a KELVO EQ state blob into a processor, linked or hosted.

    A hosted plug-in's setStateInformation expects its host's own container (JUCE's VST3 host wraps the
    component state in XML, its LV2 host uses an LV2 preset in Turtle), so the blob is placed inside the
    container the instance itself produces. The plug-in then receives exactly these bytes, which keeps a
    hosted render bit-identical to a linked one. */
bool applyPluginState(juce::AudioProcessor& processor, const juce::MemoryBlock& blob, juce::String& error);
