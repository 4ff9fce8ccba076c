#pragma once

#include <juce_graphics/juce_graphics.h>

/** A line of text as the editor draws it: the text, its font, the box it is placed in and how. The
    panels paint their texts through it and report where they went from it, so the editor's geometry
    checks measure exactly what is drawn. */
struct Lettering
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification = juce::Justification::centred;
    bool ellipsis = false;

    /** Where the glyphs go, as Graphics::drawText places them: the text's width (the box's when it is cut
        short) by the font's full height. Empty for no text. */
    juce::Rectangle<float> bounds() const;

    /** Draws it in the context's current colour. */
    void draw(juce::Graphics&) const;
};

/** Where Graphics::drawFittedText puts its glyphs (as the framework's labels draw their text): squeezed
    to the width and wrapped onto up to maxLines lines when it does not fit. Empty for no text. */
juce::Rectangle<float> fittedTextBounds(const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                                        juce::Justification justification, int maxLines, float minimumHorizontalScale);
