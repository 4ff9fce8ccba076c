#pragma once

#include "gui/model/GraphMapping.h"

#include <juce_graphics/juce_graphics.h>

#include <complex>

/** The response graph's plot rectangle and its mappings between frequency, level and pixels, as the
    drawing uses them: the pointer handling's GraphMapping (the same numbers, so what is drawn is what
    is hit), with the plot's measures at hand and the conversion of responses to levels.

    The plot leaves 40 px on the left for level labels, 12 px on the right and at the top, and 62 px at
    the bottom for the frequency labels, the problem bar and the keyboard strip. Every paint recomputes
    this from the component's current size. */
struct GraphGeometry
{
    float w = 0, h = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float pw = 0, ph = 0, half = 0, cx = 0, cy = 0;

    GraphGeometry() = default;
    GraphGeometry(int width, int height);

    GraphMapping mapping;

    juce::Rectangle<float> plot() const noexcept { return {left, top, pw, ph}; }

    float xForFreq(float hz) const noexcept;
    float freqForX(float x) const noexcept;
    /** A non-finite level counts as 0 dB; levels beyond +-30 dB sit on the plot's edge. */
    float yForDb(float dB) const noexcept;
    float dbForY(float y) const noexcept;

    /** Level in dB of a complex response: non-finite magnitudes count as 0 dB, tiny ones are floored
        at -80 dB. */
    static float levelOf(std::complex<double> response) noexcept;
    static float levelOfMagnitude(double magnitude) noexcept;
};
