#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product logo: a round emblem with an equaliser curve and the "KELVO" word mark in gold. The editor
    uses it as an alpha mask, so the shapes matter more than the colours. */
namespace LogoArtwork
{
/** The logo's own proportions; other sizes are this design scaled uniformly and centred. */
inline constexpr int kDesignWidth = 1343;
inline constexpr int kDesignHeight = 248;

/** Draws the logo into `area` with the word mark set in `typeface`. */
void drawLogo(juce::Graphics& g, juce::Rectangle<float> area, const juce::Typeface::Ptr& typeface);

/** A transparent ARGB image of the given size holding the logo. */
juce::Image renderLogo(int width, int height, const juce::Typeface::Ptr& typeface);
} // namespace LogoArtwork
