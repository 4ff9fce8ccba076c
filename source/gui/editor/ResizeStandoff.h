#pragma once

#include <juce_graphics/juce_graphics.h>

/** Tells when the window system and the editor's fixed aspect ratio are trading sizes. A window manager
    that imposes its own size on windows (tiling and single-window managers) answers each correction
    of the aspect ratio with its own size again, and the two would go on for as long as the window is
    open, repainting all the while. Sizes alternating between the same two, again and again within a
    second, are such a standoff; a person dragging a corner does not resize like that. */
class ResizeStandoff
{
public:
    static constexpr int kAlternations = 6;
    static constexpr juce::uint32 kWindowMs = 1000;

    /** Notes the size the editor was given at the time given; true once it is in a standoff. */
    bool noteSize(juce::Point<int> size, juce::uint32 nowMs) noexcept
    {
        if (size == beforePrevious && size != previous)
        {
            if (alternations == 0 || nowMs - firstAlternationMs > kWindowMs)
            {
                alternations = 0;
                firstAlternationMs = nowMs;
            }
            ++alternations;
        }
        beforePrevious = previous;
        previous = size;
        return alternations >= kAlternations;
    }

private:
    juce::Point<int> previous, beforePrevious;
    int alternations = 0;
    juce::uint32 firstAlternationMs = 0;
};
