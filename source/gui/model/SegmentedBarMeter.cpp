#include "gui/model/SegmentedBarMeter.h"

#include <cmath>

namespace SegmentedBarMeter
{
namespace
{
int segmentsFor(float value, float top)
{
    return (int)std::round(kSegments * juce::jlimit(0.0f, 1.0f, (value - kBottomDb) / (top - kBottomDb)));
}

// Gap between segments: 1 unit while that leaves the segments any height, otherwise as tall as a
// segment, so the track is shared equally.
float gapFor(float trackHeight)
{
    const float gaps = (float)(kSegments - 1);
    return trackHeight > gaps ? 1.0f : std::max(trackHeight, 0.0f) / (gaps + kSegments);
}
} // namespace

Layout layout(juce::Rectangle<float> area, bool hasSubText)
{
    Layout parts;
    parts.label = area.removeFromTop(std::min(area.getHeight(), 15.0f));
    if (hasSubText)
        parts.subText = area.removeFromBottom(std::min(area.getHeight(), 14.0f));
    parts.valueText = area.removeFromBottom(std::min(area.getHeight(), 22.0f));
    parts.track = {area.getX() + 0.3f * area.getWidth(), area.getY() + 3.0f, 0.4f * area.getWidth(),
                   std::max(area.getHeight() - 6.0f, 0.0f)};
    return parts;
}

int litCount(float value, float top)
{
    return segmentsFor(value, top);
}

int holdIndex(float hold, float top)
{
    if (!(hold > kNoHold))
        return -1;
    return std::max(std::min(segmentsFor(hold, top), kSegments) - 1, 0);
}

juce::Rectangle<float> segment(juce::Rectangle<float> track, int i)
{
    const float gap = gapFor(track.getHeight());
    const float height = (track.getHeight() - (kSegments - 1) * gap) / kSegments;
    const float top = track.getBottom() - (float)(i + 1) * height - (float)i * gap;
    return {track.getX() + 2.5f, top, std::max(track.getWidth() - 5.0f, 0.0f), height};
}

juce::Colour segmentColour(int i)
{
    const juce::Colour green(0xff2ecc71), yellow(0xfff1c40f), red(0xffe74c3c);
    // In double precision the ends of both blends come out exact: segment 21 is pure yellow, 35 pure red.
    const double position = (double)i / (double)(kSegments - 1);
    return position < 0.6 ? green.interpolatedWith(yellow, (float)(position / 0.6))
                          : yellow.interpolatedWith(red, (float)((position - 0.6) / 0.4));
}
} // namespace SegmentedBarMeter
