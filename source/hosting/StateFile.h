#pragma once

#include <juce_core/juce_core.h>

/** Reads a settings file for the render tool: either a saved plug-in state blob, or the same parameter
    tree written as plain XML (a KELVO_EQ root with PARAM children carrying id and value). Either way the
    result is a state blob the processor accepts through setStateInformation. */
bool loadStateFile(const juce::File& file, juce::MemoryBlock& blob, juce::String& error);

/** Sets parameter values (id -> plain value) in a state blob, adding the ones it lacks. An empty blob
    becomes a state holding only these values (every other parameter at its default). */
void mergeParameterOverrides(juce::MemoryBlock& blob, const juce::StringPairArray& overrides);
