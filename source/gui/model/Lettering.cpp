/*
 * Measures text with the same glyph layout the drawing calls use, so the reported bounds match
 * what is painted.
 */
#include "gui/model/Lettering.h"

juce::Rectangle<float> Lettering::bounds() const
{
    if (text.isEmpty())
        return {};
    // The arrangement Graphics::drawText makes.
    juce::GlyphArrangement glyphs;
    // Laid out at the origin and cut to the box's width first, with an ellipsis when set;
    // justification then moves the glyphs into the box.
    glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, box.getWidth(), ellipsis);
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                         justification);
    return glyphs.getBoundingBox(0, -1, false);
}

void Lettering::draw(juce::Graphics& g) const
{
    g.setFont(font);
    g.drawText(text, box, justification, ellipsis);
}

juce::Rectangle<float> fittedTextBounds(const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                                        juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    // An empty area has no room to fit into, so it gives an empty rectangle, as empty text does.
    if (text.isEmpty() || area.isEmpty())
        return {};
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, text, (float)area.getX(), (float)area.getY(), (float)area.getWidth(),
                         (float)area.getHeight(), justification, maxLines, minimumHorizontalScale);
    return glyphs.getBoundingBox(0, -1, false);
}
