#pragma once

#include <juce_core/juce_core.h>

/** The texts the editor shows for values, and the readers for what a user types into a value box.
    Every reader accepts what its formatter writes (with or without the unit) and returns 0 for text
    without a number, which the control then limits to its range. */
namespace ValueFormats
{
juce::String formatHz(double hz);
double parseHz(const juce::String& text);
juce::String formatDb(double dB);
double parseDb(const juce::String& text);
juce::String formatQ(double q);
double parseQ(const juce::String& text);
juce::String formatPct(double fraction);
double parsePct(const juce::String& text);
juce::String formatRatio(double ratio);
double parseRatio(const juce::String& text);
juce::String formatMs(double ms);
double parseMs(const juce::String& text);

/** A formatter and its reader. */
struct Format
{
    juce::String (*format)(double);
    double (*parse)(const juce::String&);
};

/** The format of a typed value: a band key ("freq", "gain", "q", "dthr", "drat", "datk", "drel") or a
    global parameter ID ("inGain", "outGain", "anaSpeed"). nullptr for values that are not typed. */
const Format* forParameter(const juce::String& keyOrID);
} // namespace ValueFormats
