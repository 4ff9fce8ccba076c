#pragma once

#include "analysis/LoudnessReport.h"
#include "analysis/MixProblemDetector.h"

#include <juce_core/juce_core.h>

/** What the report says about one audio file: its loudness and peaks, and its mix problems. */
struct FileReport
{
    LoudnessReport loudness;
    MixProblemDetector problems;
};

/** True for a level that exists (not silence's -120, not a non-finite value). */
bool levelExists(float level);
/** A number for the JSON reports, rounded to 0.01; a level that does not exist becomes null. */
juce::var jsonNumber(double value);
juce::var jsonLevel(float value);

/** Formats a report, with the master-check verdicts, as aligned text or as JSON (levels that do not
    exist, and excesses of zones too quiet to judge, become null). */
juce::String formatReportText(const juce::String& label, const FileReport& report);
juce::String formatReportJson(const juce::String& file, const FileReport& report);

/** Reads a whole audio file and measures it; false with a reason when it cannot be read. */
bool measureFile(const juce::File& file, FileReport& report, juce::String& error);
