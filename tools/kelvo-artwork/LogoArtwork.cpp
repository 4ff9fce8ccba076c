#include "LogoArtwork.h"

#include <cmath>

namespace LogoArtwork
{
namespace
{
constexpr float kW = (float)kDesignWidth;
constexpr float kH = (float)kDesignHeight;

juce::ColourGradient goldGradient(float top, float bottom)
{
    juce::ColourGradient gold(juce::Colour(0xfffff0c2), 0.0f, top, juce::Colour(0xff9a6a28), 0.0f, bottom,
                              false);
    gold.addColour(0.35, juce::Colour(0xffffc857));
    gold.addColour(0.7, juce::Colour(0xffd9a441));
    return gold;
}

// Emblem: a ring holding a small equaliser curve (a low cut rising into a bell) with three band nodes.
void drawEmblem(juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto c = box.getCentre();
    const float r = box.getWidth() * 0.5f;
    const float ring = r * 0.13f;

    g.setGradientFill(goldGradient(box.getY(), box.getBottom()));
    g.drawEllipse(box.reduced(ring * 0.5f), ring);

    const float inner = r - ring * 1.6f;
    auto curveY = [&](float u) { // u runs -1 .. 1 across the inside of the ring
        const float lowCut = 0.36f / (1.0f + std::exp((u + 0.5f) * 11.0f));
        const float bell = 0.6f * std::exp(-std::pow((u - 0.15f) / 0.3f, 2.0f));
        return c.y + inner * (0.15f + lowCut - bell);
    };

    juce::Graphics::ScopedSaveState state(g);
    juce::Path inside;
    inside.addEllipse(juce::Rectangle<float>(inner * 2.0f, inner * 2.0f).withCentre(c));
    g.reduceClipRegion(inside);

    constexpr float span = 0.8f;
    juce::Path curve;
    for (int i = 0; i <= 200; ++i)
    {
        const float u = -span + 2.0f * span * (float)i / 200.0f;
        const juce::Point<float> p(c.x + u * inner, curveY(u));
        if (i == 0)
            curve.startNewSubPath(p);
        else
            curve.lineTo(p);
    }
    g.strokePath(curve, juce::PathStrokeType(ring * 0.62f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    for (const float u : {-0.5f, 0.15f, 0.6f})
        g.fillEllipse(
            juce::Rectangle<float>(ring * 1.35f, ring * 1.35f).withCentre({c.x + u * inner, curveY(u)}));
}

// Word mark: the glyphs are spread evenly over the space right of the emblem.
void drawWordMark(juce::Graphics& g, juce::Rectangle<float> box, const juce::Typeface::Ptr& typeface)
{
    juce::Font font(typeface);
    font.setHeight(100.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "KELVO", 0.0f, 0.0f);

    juce::Array<juce::Path> letters;
    float capTop = 0.0f, baseline = 0.0f, inkWidth = 0.0f;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path letter;
        glyphs.getGlyph(i).createPath(letter);
        const auto bounds = letter.getBounds();
        letter.applyTransform(juce::AffineTransform::translation(-bounds.getX(), 0.0f));
        capTop = juce::jmin(capTop, bounds.getY());
        baseline = juce::jmax(baseline, bounds.getBottom());
        inkWidth += bounds.getWidth();
        letters.add(letter);
    }
    if (letters.isEmpty())
        return;

    const float scale = box.getHeight() / (baseline - capTop);
    const float gap =
        letters.size() > 1 ? (box.getWidth() - inkWidth * scale) / (float)(letters.size() - 1) : 0.0f;

    g.setGradientFill(goldGradient(box.getY(), box.getBottom()));
    float x = box.getX();
    for (auto& letter : letters)
    {
        const float width = letter.getBounds().getWidth() * scale;
        letter.applyTransform(
            juce::AffineTransform::translation(0.0f, -capTop).scaled(scale).translated(x, box.getY()));
        g.fillPath(letter);
        x += width + gap;
    }
}
} // namespace

void drawLogo(juce::Graphics& g, juce::Rectangle<float> area, const juce::Typeface::Ptr& typeface)
{
    const float scale = juce::jmin(area.getWidth() / kW, area.getHeight() / kH);
    const auto design = juce::Rectangle<float>(kW * scale, kH * scale).withCentre(area.getCentre());

    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::scale(scale).translated(design.getX(), design.getY()));

    const float margin = 8.0f;
    const float emblemSize = kH - 2.0f * margin;
    drawEmblem(g, {margin, margin, emblemSize, emblemSize});

    const float textLeft = margin + emblemSize + 40.0f;
    const float capHeight = 196.0f;
    drawWordMark(g, {textLeft, (kH - capHeight) * 0.5f, kW - margin - textLeft, capHeight}, typeface);
}

juce::Image renderLogo(int width, int height, const juce::Typeface::Ptr& typeface)
{
    juce::Image logo(juce::Image::ARGB, width, height, true);
    juce::Graphics g(logo);
    drawLogo(g, logo.getBounds().toFloat(), typeface);
    return logo;
}
} // namespace LogoArtwork
