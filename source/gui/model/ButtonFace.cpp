#include "gui/model/ButtonFace.h"

namespace
{
// The status dot's left edge, and how far its glow reaches while the button is on.
constexpr float kDotX = 8.0f, kDotSize = 6.0f, kGlowGrow = 2.5f;
// The text keeps this far from the glow's right edge and from the button's right edge.
constexpr float kTextGap = 2.0f, kRightMargin = 4.0f;
} // namespace

ButtonFace ButtonFace::of(float width, float height, const juce::String& text, bool on, bool hasStatusDot)
{
    ButtonFace face;
    const float w = width - 2.0f, h = height - 2.0f;
    face.body = {1.0f, 1.0f, juce::jmax(0.0f, w), juce::jmax(0.0f, h)};

    const float ledHeight = juce::jmin(h, 2.4f);
    if (on)
    {
        const float inset = 0.18f * w;
        face.ledBar = juce::Rectangle<float>(1.0f + inset, 1.0f + h - ledHeight + 0.4f, w - 2.0f * inset, ledHeight - 0.8f);
    }

    juce::Font font(textHeight, on ? juce::Font::bold : juce::Font::plain);
    face.text = {text, font, {0.0f, 0.0f, juce::jmax(0.0f, width), juce::jmax(0.0f, height)}, juce::Justification::centred,
                 !hasStatusDot};
    if (!hasStatusDot)
        return face;

    // The lit dot sits a little higher, clear of the LED bar.
    const float y = on ? 1.0f + (h - ledHeight) / 2.0f - 3.0f : 1.0f + h / 2.0f - 3.0f;
    face.dot = juce::Rectangle<float>(kDotX, y, kDotSize, kDotSize);
    if (on)
        face.dotGlow = face.dot->expanded(kGlowGrow);

    // The text keeps clear of where the glow reaches in either state, so it does not shift when the
    // button is switched.
    const float minLeft = kDotX + kDotSize + kGlowGrow + kTextGap;
    const float maxRight = width - kRightMargin;
    const float textWidth = font.getStringWidthFloat(text);
    float left = juce::jmax((width - textWidth) / 2.0f, minLeft);
    float shown = textWidth;
    if (left + textWidth > maxRight && textWidth > 0.0f)
    {
        shown = juce::jmax(0.0f, maxRight - left);
        font.setHorizontalScale(shown / textWidth);
    }
    // Half a unit to spare on each side, so rounding never cuts the last glyph.
    face.text.font = font;
    face.text.box = {left - 0.5f, 0.0f, shown + 1.0f, juce::jmax(0.0f, height)};
    return face;
}
