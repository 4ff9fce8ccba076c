#pragma once

#include <juce_graphics/juce_graphics.h>

/** The geometry and scale of the meter panel's segmented bars: 36 segments from -24 at the bottom to
    a given top value, with a peak-hold segment.

    The segments are 1 unit apart. A track of 35 units or less, such as the true-peak bar's at the
    panel's design size (about 29.7 units), cannot hold 35 one-unit gaps; there each gap is as tall as
    a segment, so the bar keeps its 36 steps inside the track instead of getting segments of negative
    height that overlap each other.
*/
namespace SegmentedBarMeter
{
constexpr int kSegments = 36;
constexpr float kBottomDb = -24.0f;
/** A hold at or below this is not drawn. */
constexpr float kNoHold = -1.0e8f;

/** The parts of one bar meter's area, top to bottom. */
struct Layout
{
    juce::Rectangle<float> label;
    juce::Rectangle<float> track;
    juce::Rectangle<float> valueText;
    /** Empty when the bar has no sub text. */
    juce::Rectangle<float> subText;
};

/** Label in the top 15 units, sub text (if any) in the bottom 14, value text in the 22 above that,
    and the track in the middle 40 % of the width of what remains, 3 units in from its top and bottom. */
Layout layout(juce::Rectangle<float> area, bool hasSubText);

/** How many segments are lit for a value on the scale from kBottomDb to top. */
int litCount(float value, float top);
/** The segment that shows the hold, or -1 for none. */
int holdIndex(float hold, float top);

/** Segment i, counted from the bottom, inside the track (2.5 units in from each side). */
juce::Rectangle<float> segment(juce::Rectangle<float> track, int i);

/** Green through yellow (at 60 % of the height) to red. */
juce::Colour segmentColour(int i);
} // namespace SegmentedBarMeter
