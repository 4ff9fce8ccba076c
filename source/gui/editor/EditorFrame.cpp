#include "gui/editor/EditorFrame.h"
#include "gui/theme/KelvoColours.h"

void EditorFrame::paint(juce::Graphics& g, float w, float h)
{
    using namespace KelvoColours;
    const juce::Rectangle<float> r(1.0f, 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f));

    juce::Path edgeGlow;
    edgeGlow.addRoundedRectangle(r, 17.0f);
    edgeGlow.addRoundedRectangle(11.0f, 11.0f, w - 22.0f, h - 22.0f, 13.0f);
    edgeGlow.setUsingNonZeroWinding(false);
    g.setColour(glow);
    g.fillPath(edgeGlow);

    // The vignette darkens towards the edges from nothing at an ellipse well inside the window, so no
    // part of the window is lighter than its surroundings by a step. Measured in half-widths and
    // half-heights from the middle, it starts at 0.64 (where the flat-tinted border of old began) and
    // is at full strength from the edges' middles outward; the clear ellipse is left out of the fill.
    constexpr float clear = 0.64f;
    const auto centre = r.getCentre();
    const float rx = r.getWidth() / 2.0f, ry = r.getHeight() / 2.0f;
    if (rx > 0.0f && ry > 0.0f)
    {
        juce::ColourGradient shade(juce::Colours::transparentBlack, 0.0f, 0.0f,
                                   juce::Colours::black.withAlpha((juce::uint8)0x47), 1.0f, 0.0f, true);
        shade.addColour(clear, juce::Colours::transparentBlack);
        juce::FillType fill(shade);
        fill.transform = juce::AffineTransform::scale(rx, ry).translated(centre);
        juce::Path vignette;
        vignette.addRoundedRectangle(r, 17.0f);
        vignette.addEllipse(centre.x - clear * rx, centre.y - clear * ry, 2.0f * clear * rx, 2.0f * clear * ry);
        vignette.setUsingNonZeroWinding(false);
        g.setFillType(fill);
        g.fillPath(vignette);
    }

    g.setColour(goldDeep);
    g.drawRoundedRectangle(r, 17.0f, 2.2f);
    g.setGradientFill(juce::ColourGradient(goldHi, w / 2.0f, 1.0f, gold, w / 2.0f, h - 1.0f, false));
    constexpr float innerLine = lineInset - 0.5f;
    g.drawRoundedRectangle(innerLine, innerLine, w - 2.0f * innerLine, h - 2.0f * innerLine, cornerRadius + 0.5f, 1.0f);
}
