#pragma once

#include "RenderOptions.h"
#include "presets/CurrentPreset.h"

/** Builds the state blob a render starts from: the --state file (or the defaults), with a --preset
    applied on top. The blob is produced by the linked processor, so it is exactly what the plug-in
    itself would save; an empty blob means "defaults, nothing to apply". `preset`, when given, receives
    the name of the --preset applied, standing on the blob's settings, for the editor's preset box (empty
    when there was none). */
bool buildRenderState(const RenderOptions& options, juce::MemoryBlock& blob, juce::String& error,
                      CurrentPreset::Identity* preset = nullptr);

/** The factory library grouped by category, in library order, one preset per line. */
juce::String listFactoryPresets();
