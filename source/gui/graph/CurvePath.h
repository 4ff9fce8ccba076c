#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>

/** Builds a path through points whose x grows from one to the next (a curve sampled per pixel column),
    leaving out the points that lie within a small tolerance of the straight line past them. Flat and
    straight stretches, most of a band's curve, become a few long segments, and the stroke and fill
    built from the path cost what its bends need rather than one segment per column; the line moves by
    at most the tolerance, a small fraction of a pixel. */
class CurvePath
{
public:
    static constexpr float defaultTolerance = 0.02f;

    explicit CurvePath(float toleranceInPixels = defaultTolerance) : tolerance(toleranceInPixels) {}

    void add(juce::Point<float> p);

    /** The path so far, ending at the last point added. */
    juce::Path finish();

private:
    void startRun(juce::Point<float> anchorPoint);

    float tolerance;
    juce::Path path;
    bool started = false;
    juce::Point<float> anchor, last;
    bool hasLast = false;
    // The slopes from the anchor that keep every point passed over within the tolerance.
    float lowSlope = -std::numeric_limits<float>::infinity(), highSlope = std::numeric_limits<float>::infinity();
};
