#include "gui/GraphGeometry.h"

#include <cmath>

GraphGeometry::GraphGeometry(int width, int height) : w((float)width), h((float)height)
{
    left = juce::jmin(w, 40.0f);
    const float rightMargin = juce::jmin(w - left, 12.0f);
    pw = w - left - rightMargin;
    right = left + pw;

    top = juce::jmin(h, 12.0f);
    const float bottomMargin = juce::jmin(h - top, 62.0f);
    ph = h - top - bottomMargin;
    bottom = top + ph;

    half = ph / 2.0f;
    cy = top + half;
    cx = left + pw / 2.0f;
}

float GraphGeometry::xForFreq(float hz) const noexcept
{
    const float f = juce::jlimit(minHz, maxHz, hz);
    return left + pw * std::log(f / minHz) / lnRange;
}

float GraphGeometry::freqForX(float x) const noexcept
{
    const float u = pw > 0.0f ? juce::jlimit(0.0f, 1.0f, (x - left) / pw) : 0.0f;
    return minHz * std::pow(1000.0f, u);
}

float GraphGeometry::yForDb(float dB) const noexcept
{
    const float level = std::isfinite(dB) ? dB : 0.0f;
    return cy - half * juce::jlimit(-1.0f, 1.0f, level / rangeDb);
}

float GraphGeometry::dbForY(float y) const noexcept
{
    if (half <= 0.0f)
        return 0.0f;
    return juce::jlimit(-rangeDb, rangeDb, (cy - y) / half * rangeDb);
}

float GraphGeometry::levelOf(std::complex<double> response) noexcept
{
    return levelOfMagnitude(std::hypot(response.real(), response.imag()));
}

float GraphGeometry::levelOfMagnitude(double magnitude) noexcept
{
    const double m = std::isfinite(magnitude) ? magnitude : 1.0;
    return (float)(20.0 * std::log10(juce::jmax(m, 1.0e-4)));
}
