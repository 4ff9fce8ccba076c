#include "KnobArtwork.h"

#include <cmath>
#include <cstring>

namespace KnobArtwork
{
double indicatorDegrees(int frame, int frames)
{
    // The knob shows frame round(pos * 127), so the centre position (pos 0.5) lands on frame 64. Each half
    // of the sweep gets its own step so that frame 64 points exactly up while both ends stay at 135
    // degrees; the two steps differ by 0.03 degrees, which nobody can see.
    const int centre = frames / 2;
    const int last = frames - 1;
    if (frame <= centre)
        return -135.0 * (double)(centre - frame) / (double)centre;
    return 135.0 * (double)(frame - centre) / (double)(last - centre);
}

namespace
{
juce::Point<float> polar(juce::Point<float> centre, float radius, double degrees)
{
    const auto radians = juce::degreesToRadians(degrees);
    return centre + juce::Point<float>((float)std::sin(radians), (float)-std::cos(radians)) * radius;
}

juce::Rectangle<float> circle(juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
}

void drawShadow(juce::Graphics& g, juce::Point<float> c, float s)
{
    const auto centre = c.translated(0.0f, 0.014f * s);
    juce::ColourGradient shadow(juce::Colours::black.withAlpha(0.6f), centre, juce::Colours::transparentBlack,
                                centre.translated(0.49f * s, 0.0f), true);
    shadow.addColour(0.82, juce::Colours::black.withAlpha(0.45f));
    g.setGradientFill(shadow);
    g.fillEllipse(circle(centre, 0.49f * s));
}

void drawRim(juce::Graphics& g, juce::Point<float> c, float s)
{
    const float outer = 0.445f * s;

    // Brushed metal lit from the upper left.
    juce::ColourGradient metal(juce::Colour(0xffeef1f4), c.translated(-outer, -outer),
                               juce::Colour(0xff30353c), c.translated(outer, outer), false);
    metal.addColour(0.35, juce::Colour(0xffb9c0c8));
    metal.addColour(0.6, juce::Colour(0xff737b85));
    g.setGradientFill(metal);
    g.fillEllipse(circle(c, outer));

    // Fine concentric turning marks.
    for (int ring = 0; ring < 7; ++ring)
    {
        const float r = outer - 0.008f * s - (float)ring * 0.0085f * s;
        g.setColour((ring % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha(0.06f));
        g.drawEllipse(circle(c, r), 0.0035f * s);
    }

    // Specular glint on the lit shoulder and a darker far edge.
    g.setColour(juce::Colours::white.withAlpha(0.55f));
    juce::Path glint;
    glint.addCentredArc(c.x, c.y, outer - 0.016f * s, outer - 0.016f * s, 0.0f,
                        juce::degreesToRadians(-75.0f), juce::degreesToRadians(-15.0f), true);
    g.strokePath(
        glint, juce::PathStrokeType(0.008f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(juce::Colour(0xff15171a));
    g.drawEllipse(circle(c, outer - 0.003f * s), 0.006f * s);

    // The step down from the rim to the cap: shadowed where the rim is lit, and the other way round.
    const float step = 0.385f * s;
    juce::ColourGradient bevel(juce::Colour(0xff1b1e22), c.translated(-step, -step), juce::Colour(0xffa6adb6),
                               c.translated(step, step), false);
    g.setGradientFill(bevel);
    g.fillEllipse(circle(c, step));
}

void drawCap(juce::Graphics& g, juce::Point<float> c, float s)
{
    const float radius = 0.368f * s;
    const auto light = c.translated(-0.09f * s, -0.13f * s);
    juce::ColourGradient body(juce::Colour(0xff2c2f34), light, juce::Colour(0xff040405),
                              light.translated(0.52f * s, 0.0f), true);
    body.addColour(0.55, juce::Colour(0xff101113));
    g.setGradientFill(body);
    g.fillEllipse(circle(c, radius));
}

void drawIndicator(juce::Graphics& g, juce::Point<float> c, float s, double degrees)
{
    juce::Path line;
    line.startNewSubPath(polar(c, 0.15f * s, degrees));
    line.lineTo(polar(c, 0.33f * s, degrees));

    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.strokePath(
        line, juce::PathStrokeType(0.07f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(juce::Colour(0xfff6f6f4));
    g.strokePath(
        line, juce::PathStrokeType(0.034f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawGloss(juce::Graphics& g, juce::Point<float> c, float s)
{
    const float radius = 0.368f * s;
    juce::Graphics::ScopedSaveState state(g);
    juce::Path cap;
    cap.addEllipse(circle(c, radius));
    g.reduceClipRegion(cap);

    // A soft window reflection across the upper half, as from a lacquered surface.
    const auto highlight =
        juce::Rectangle<float>(0.6f * s, 0.4f * s).withCentre(c.translated(0.0f, -0.17f * s));
    juce::ColourGradient sheen(juce::Colours::white.withAlpha(0.24f), highlight.getTopLeft(),
                               juce::Colours::white.withAlpha(0.0f), highlight.getBottomLeft(), false);
    g.setGradientFill(sheen);
    g.fillEllipse(highlight);

    // Faint bounce light along the lower edge.
    juce::Path bounce;
    bounce.addCentredArc(c.x, c.y, radius - 0.012f * s, radius - 0.012f * s, 0.0f,
                         juce::degreesToRadians(120.0f), juce::degreesToRadians(240.0f), true);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.strokePath(bounce, juce::PathStrokeType(0.014f * s, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
} // namespace

void drawKnob(juce::Graphics& g, juce::Rectangle<float> area, double degrees)
{
    const auto c = area.getCentre();
    const float s = juce::jmin(area.getWidth(), area.getHeight());

    drawShadow(g, c, s);
    drawRim(g, c, s);
    drawCap(g, c, s);
    drawIndicator(g, c, s, degrees);
    drawGloss(g, c, s);
}

juce::Image renderStrip(int frameSize, int frames)
{
    juce::Image strip(juce::Image::ARGB, frameSize, frameSize * frames, true);
    const juce::Image::BitmapData stripPixels(strip, juce::Image::BitmapData::writeOnly);

    for (int frame = 0; frame < frames; ++frame)
    {
        // Each frame is drawn at the origin and copied, so every frame sees exactly the same rendering
        // arithmetic and the lighting matches to the last bit.
        juce::Image single(juce::Image::ARGB, frameSize, frameSize, true);
        {
            juce::Graphics g(single);
            drawKnob(g, single.getBounds().toFloat(), indicatorDegrees(frame, frames));
        }
        const juce::Image::BitmapData framePixels(single, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < frameSize; ++y)
            std::memcpy(stripPixels.getLinePointer(frame * frameSize + y), framePixels.getLinePointer(y),
                        (size_t)frameSize * (size_t)framePixels.pixelStride);
    }
    return strip;
}
} // namespace KnobArtwork
