#pragma once

#include <juce_graphics/juce_graphics.h>

#include <complex>

/** The response graph's plot rectangle and its mappings between frequency, level and pixels.

    The plot leaves 40 px on the left for level labels, 12 px on the right and at the top, and 62 px at
    the bottom for the frequency labels, the problem bar and the keyboard strip. Frequencies run
    logarithmically from 20 Hz to 20 kHz; curves and nodes use a fixed +-30 dB scale around the 0 dB
    line in the middle. Every paint recomputes this from the component's current size. */
struct GraphGeometry
{
    static constexpr float minHz = 20.0f;
    static constexpr float maxHz = 20000.0f;
    static constexpr float rangeDb = 30.0f;
    static constexpr float lnRange = 6.9077554f; // ln 1000, the decades from 20 Hz to 20 kHz

    float w = 0, h = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float pw = 0, ph = 0, half = 0, cx = 0, cy = 0;

    GraphGeometry() = default;
    GraphGeometry(int width, int height);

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
