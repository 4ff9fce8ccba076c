#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the editor draws over everything in the window: a soft glow along the edges, the vignette that
    darkens towards them, and the gold bezel. The vignette fades from nothing at an ellipse well inside
    the window, so it has no edge of its own. */
struct EditorFrame
{
    static void paint(juce::Graphics&, float width, float height);

    /** The bezel's gold lines reach this far in from the window's edges (the inner line's inside edge),
        with round corners of about this radius there. */
    static constexpr float lineInset = 3.1f;
    static constexpr float cornerRadius = 15.0f;
};
