#pragma once

#include "gui/GraphGeometry.h"

#include <cmath>

/** The response graph's mappings between frequency and x, and between level and y, in the units the
    editing code works in. The plot rectangle and the mappings themselves are the graph's own
    (GraphGeometry), so a node is hit exactly where it is drawn. */
class GraphMapping
{
public:
    GraphMapping() = default;
    GraphMapping(int width, int height) : geometry(width, height) {}

    float xForFrequency(double hz) const noexcept
    {
        return geometry.xForFreq(std::isfinite(hz) ? (float)hz : GraphGeometry::minHz);
    }
    double frequencyForX(float x) const noexcept { return geometry.freqForX(x); }
    float yForLevel(double dB) const noexcept { return geometry.yForDb((float)dB); }
    double levelForY(float y) const noexcept { return geometry.dbForY(y); }

private:
    GraphGeometry geometry;
};
