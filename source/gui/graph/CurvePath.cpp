#include "gui/graph/CurvePath.h"

void CurvePath::startRun(juce::Point<float> anchorPoint)
{
    anchor = anchorPoint;
    hasLast = false;
    lowSlope = -std::numeric_limits<float>::infinity();
    highSlope = std::numeric_limits<float>::infinity();
}

void CurvePath::add(juce::Point<float> p)
{
    if (!started)
    {
        path.startNewSubPath(p);
        started = true;
        startRun(p);
        return;
    }

    const float dx = p.x - anchor.x;
    if (!(dx > 0.0f) || !std::isfinite(p.y))
    {
        // Not moving right (or not a number): no line from the anchor can stand for it, so it is kept.
        if (hasLast)
            path.lineTo(last);
        path.lineTo(p);
        startRun(p);
        return;
    }

    const float slope = (p.y - anchor.y) / dx;
    if (hasLast && (slope < lowSlope || slope > highSlope))
    {
        // The line to p would pass too far from a point in between: the run ends at the previous point.
        path.lineTo(last);
        startRun(last);
        add(p);
        return;
    }

    lowSlope = juce::jmax(lowSlope, (p.y - tolerance - anchor.y) / dx);
    highSlope = juce::jmin(highSlope, (p.y + tolerance - anchor.y) / dx);
    last = p;
    hasLast = true;
}

juce::Path CurvePath::finish()
{
    if (hasLast)
    {
        path.lineTo(last);
        startRun(last);
    }
    return path;
}
