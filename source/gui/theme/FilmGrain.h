#pragma once

#include <juce_graphics/juce_graphics.h>

/** The faint film-grain texture over the editor's background: about 2 % warm bright specks, 4 % fainter
    ones and 3 % dark ones, from a fixed-seed generator so a given size always gives the same pixels. */
namespace FilmGrain
{
/** A new ARGB image of the given size filled with the grain; null for an empty size. */
juce::Image create(int width, int height);
} // namespace FilmGrain
