#pragma once

#include "analysis/LoudnessReport.h"

#include <juce_core/juce_core.h>

/** Formats a loudness measurement and the master-check verdicts, as aligned text or as JSON
    (levels that do not exist become null). */
juce::String formatLoudnessText(const juce::String& label, const LoudnessReport& report);
juce::String formatLoudnessJson(const juce::String& file, const LoudnessReport& report);

/** Reads a whole audio file and measures it; false with a reason when it cannot be read. */
bool measureFile(const juce::File& file, LoudnessReport& report, juce::String& error);
