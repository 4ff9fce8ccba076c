#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor's panels go in a window of a given size. The panels are laid out in a fixed
    1200 x 700 design space, scaled uniformly to fit the window and centred in it; the window's aspect
    ratio differs slightly from the design's, which leaves a thin margin. */
struct EditorLayout
{
    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 700;
    static juce::Rectangle<int> topBarBounds() { return {0, 0, 1200, 56}; }
    static juce::Rectangle<int> graphBounds() { return {0, 56, 1024, 454}; }
    static juce::Rectangle<int> meterBounds() { return {1024, 56, 176, 454}; }
    static juce::Rectangle<int> bandPanelBounds() { return {0, 510, 1200, 190}; }

    double scale = 1.0;
    double dx = 0.0, dy = 0.0;
    juce::AffineTransform transform;
    /** The graph's design rectangle in window pixels, each value rounded. */
    juce::Rectangle<int> graphArea;

    /** The master check card is laid out at its size in the default window (masterCheckSize) and scaled
        with the window from there, so it covers the same share of the graph at every size; it is centred
        on the graph on whole pixels. */
    static juce::Rectangle<int> masterCheckSize() { return {0, 0, 460, 340}; }
    double masterCheckScale = 1.0;
    juce::AffineTransform masterCheckTransform;
    /** Where the card lands, in window pixels. */
    juce::Rectangle<float> masterCheckArea;

    static EditorLayout forWindow(int width, int height);
    /** The scale of the default window, where the card is at its own size. */
    static double defaultScale();
};
