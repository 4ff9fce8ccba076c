/*
 * Builds the plot's measures once from a GraphMapping of the given size and hands every pixel,
 * frequency and level conversion to that same mapping, so drawing and hit-testing agree. The
 * static helpers turn a complex response or a magnitude into dB.
 */
#include "gui/graph/GraphGeometry.h"

#include <cmath>

GraphGeometry::GraphGeometry(int width, int height) : w((float)width), h((float)height), mapping(width, height)
{
    left = mapping.getLeft();
    right = mapping.getRight();
    top = mapping.getTop();
    bottom = mapping.getBottom();
    pw = right - left;
    ph = bottom - top;
    half = ph / 2.0f;
    // The 0 dB line comes from the mapping, while cx is simply the plot's horizontal middle.
    cy = mapping.getZeroDbY();
    cx = left + pw / 2.0f;
}

float GraphGeometry::xForFreq(float hz) const noexcept
{
    return mapping.xForFrequency(hz);
}

float GraphGeometry::freqForX(float x) const noexcept
{
    return (float)mapping.frequencyForX(x);
}

float GraphGeometry::yForDb(float dB) const noexcept
{
    return mapping.yForLevel(dB);
}

float GraphGeometry::dbForY(float y) const noexcept
{
    return (float)mapping.levelForY(y);
}

float GraphGeometry::levelOf(std::complex<double> response) noexcept
{
    return levelOfMagnitude(std::hypot(response.real(), response.imag()));
}

float GraphGeometry::levelOfMagnitude(double magnitude) noexcept
{
    // A NaN or infinite magnitude becomes 1.0 (0 dB). The 1e-4 floor gives 20·log10(1e-4) = -80
    // dB. For example, a magnitude of 0.5 gives about -6.02 dB.
    const double m = std::isfinite(magnitude) ? magnitude : 1.0;
    return (float)(20.0 * std::log10(juce::jmax(m, 1.0e-4)));
}
