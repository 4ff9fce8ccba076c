#pragma once

#include <juce_graphics/juce_graphics.h>

/** The knob film strips: a glossy black knob with a metal rim whose white indicator turns through a
    270 degree sweep, one square frame per position, frames stacked top to bottom. */
namespace KnobArtwork
{
inline constexpr int kFrames = 128;

/** Indicator direction of a frame in degrees clockwise from straight up: frame 0 at -135 (lower left),
    frame 64 at 0 and the last frame at +135 (lower right). */
double indicatorDegrees(int frame, int frames = kFrames);

/** Draws one knob filling `area` (a square) with its indicator at `degrees`. */
void drawKnob(juce::Graphics& g, juce::Rectangle<float> area, double degrees);

/** All frames of `frameSize` pixels square in one ARGB image of frameSize x (frameSize * frames). */
juce::Image renderStrip(int frameSize, int frames = kFrames);
} // namespace KnobArtwork
