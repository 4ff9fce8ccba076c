/*
 * Paints the editor's buttons, toggle buttons, combo boxes, labels and rotary knobs in the
 * KelvoColours palette, and sends default sans-serif fonts to the embedded faces. Button layout
 * comes from ButtonFace::of through buttonFace, which both drawButtonBackground and drawButtonText
 * call, so body, text, LED bar and status dot agree. Knob images come from two film strips,
 * decoded once into a singleton deleted with the framework's GUI support and cut into frames the
 * first time each is drawn. drawRotarySlider reads the slider properties "bandColour", "ledRing"
 * and the value-strip properties to choose the ring colour and style, then draws the frame for the
 * slider's position, or a flat disc when no frame is available.
 */
#include "gui/theme/KelvoLookAndFeel.h"
#include "gui/theme/EmbeddedFonts.h"
#include "gui/theme/KelvoColours.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace
{
// Curved joins and rounded caps, so every arc ends in a round tip.
juce::PathStrokeType roundStroke(float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// Angles are in radians, as addCentredArc takes them; the final true starts a new sub-path so the
// arc is not joined to a previous point.
void strokeArc(juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath(arc, roundStroke(width));
}

// A strip that fails to decode gives a null image; knobFrame then returns an empty frame and
// drawRotarySlider falls back to the drawn disc.
juce::Image decodeStrip(const void* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, (size_t)size);
}

// Moves each channel a third of the way to white, keeping the alpha.
juce::Colour towardsWhite(juce::Colour c)
{
    // The arithmetic is done in int. 0 becomes 255 - 255*2/3 = 85, 120 becomes 255 - 90 = 165, and
    // 255 stays 255.
    auto lift = [](juce::uint8 v) { return (juce::uint8)(255 - (255 - v) * 2 / 3); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}
} // namespace

// Maps the framework's colour ids onto the palette, so that stock components that do not paint
// through the methods below still match it.
KelvoLookAndFeel::KelvoLookAndFeel()
{
    using namespace KelvoColours;
    setColour(juce::ResizableWindow::backgroundColourId, bgTop);
    setColour(juce::Slider::textBoxTextColourId, text);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::ComboBox::backgroundColourId, panelLight);
    setColour(juce::ComboBox::textColourId, text);
    setColour(juce::ComboBox::outlineColourId, accentDim);
    setColour(juce::ComboBox::arrowColourId, accent);
    setColour(juce::PopupMenu::backgroundColourId, panel);
    setColour(juce::PopupMenu::textColourId, text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, accentDim);
    setColour(juce::PopupMenu::highlightedTextColourId, text);
    setColour(juce::Label::textColourId, text);
    setColour(juce::TextButton::buttonColourId, panelLight);
    setColour(juce::TextButton::textColourOffId, textDim);
    setColour(juce::TextButton::textColourOnId, accent);
}

// The colour argument is ignored: the fill depends only on the toggle, hover and pressed states.
void KelvoLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace KelvoColours;
    const bool on = button.getToggleState();
    const auto face = buttonFace(button);
    // The size inset by one pixel on each side. It places the gradient and the inner highlight,
    // while the body itself is face.body.
    const float w = (float)button.getWidth() - 2.0f;
    const float h = (float)button.getHeight() - 2.0f;
    const auto r = face.body;

    // A vertical gradient along the horizontal centre; a pressed button ends in the darker slot
    // colour at the bottom.
    g.setGradientFill(juce::ColourGradient(on ? panelLight.brighter(0.05f) : panel, 1.0f + w / 2.0f, 1.0f,
                                           shouldDrawButtonAsDown ? slot : panel.darker(0.2f), 1.0f + w / 2.0f,
                                           1.0f + h, false));
    g.fillRoundedRectangle(r, 4.0f);

    juce::Colour outline;
    float outlineThickness, highlightAlpha;
    if (on)
    {
        g.setColour(accent.withAlpha((juce::uint8)0x47));
        g.fillRoundedRectangle(r, 4.0f);
        // Each ring is {grow by, corner radius, alpha}. The alpha is stored as a float with the
        // other two and cast back to a byte when drawn.
        const std::array<std::array<float, 3>, 3> rings{{{1.2f, 4.9f, 0x2e}, {0.8f, 4.6f, 0x1f}, {0.4f, 4.3f, 0x0f}}};
        for (const auto& ring : rings)
        {
            g.setColour(accent.withAlpha((juce::uint8)ring[2]));
            g.drawRoundedRectangle(r.expanded(ring[0]), ring[1], 1.2f);
        }
        outline = accent.withAlpha((juce::uint8)0xcc);
        outlineThickness = 1.2f;
        // Holds a byte alpha (0 to 255) as a float, cast back to uint8 for the inner highlight.
        highlightAlpha = (float)0x2e;
    }
    else
    {
        if (shouldDrawButtonAsHighlighted)
        {
            g.setColour(goldHi.withAlpha((juce::uint8)0x1a));
            g.fillRoundedRectangle(r, 4.0f);
        }
        outline = juce::Colours::black.withAlpha((juce::uint8)0x80);
        outlineThickness = 0.8f;
        highlightAlpha = (float)0x0f;
    }

    g.setColour(outline);
    g.drawRoundedRectangle(r, 4.0f, outlineThickness);
    g.setColour(goldHi.withAlpha((juce::uint8)highlightAlpha));
    // The inner highlight is placed from w and h, two pixels inside the button's bounds, not from
    // face.body.
    g.drawRoundedRectangle(2.0f, 2.0f, w - 2.0f, h - 2.0f, 3.0f, 0.6f);

    // ledBar, dotGlow and dot are optional parts; ButtonFace::of decides which ones a button gets.
    if (face.ledBar)
    {
        g.setColour(accent);
        g.fillRoundedRectangle(*face.ledBar, 1.0f);
    }

    // Only buttons that keep a state carry a status dot.
    if (face.dotGlow)
    {
        g.setColour(accent.withAlpha((juce::uint8)0x66));
        g.fillEllipse(*face.dotGlow);
    }
    if (face.dot)
    {
        g.setColour(on ? accent : textDim.withAlpha((juce::uint8)0x66));
        g.fillEllipse(*face.dot);
    }
}

// The layout depends on size, text, toggle state and whether clicking toggles the state, so a
// change to any of these moves the painted parts.
ButtonFace KelvoLookAndFeel::buttonFace(const juce::Button& button)
{
    return ButtonFace::of((float)button.getWidth(), (float)button.getHeight(), button.getButtonText(),
                          button.getToggleState(), button.getClickingTogglesState());
}

void KelvoLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Only the colour is chosen here; the face's text part carries its own position and font.
    g.setColour(button.getToggleState() ? KelvoColours::accent : KelvoColours::text);
    buttonFace(button).text.draw(g);
}

void KelvoLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    using namespace KelvoColours;
    const bool on = button.getToggleState();
    const int width = button.getWidth(), height = button.getHeight();
    // The box is s - 6 wide but height - 6 tall. For a 100 by 20 button, s is 20, the box is 14 by
    // 14 at (3, 3), and the label starts at x = 26 with a width of 74.
    const float s = (float)juce::jmin(width, height);
    const juce::Rectangle<float> box(3.0f, 3.0f, juce::jmax(0.0f, s - 6.0f), juce::jmax(0.0f, (float)height - 6.0f));

    g.setColour(on ? accentDim : panelLight);
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(on ? accent : (shouldDrawButtonAsHighlighted ? textDim : accentDim));
    g.drawRoundedRectangle(box, 4.0f, 1.2f);
    if (on)
    {
        g.setColour(accent);
        // The check mark is a filled dot inset by 28 % of the box width on each side.
        g.fillEllipse(box.reduced(0.28f * box.getWidth()));
    }

    g.setColour(on ? text : textDim);
    g.setFont(juce::Font(13.0f));
    g.drawText(button.getButtonText(), juce::Rectangle<float>(s + 6.0f, 0.0f, (float)width - s - 6.0f, (float)height),
               juce::Justification::centredLeft, true);
}

void KelvoLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox&)
{
    using namespace KelvoColours;
    // The half-pixel offset centres one-pixel strokes on whole pixels; jmax keeps the rectangle
    // from going negative on tiny boxes.
    const float w = (float)width - 1.0f, h = (float)height - 1.0f;
    const juce::Rectangle<float> r(0.5f, 0.5f, juce::jmax(0.0f, w), juce::jmax(0.0f, h));

    g.setGradientFill(juce::ColourGradient(panelLight, 0.5f + w / 2.0f, 0.5f, slot, 0.5f + w / 2.0f, 0.5f + h, false));
    g.fillRoundedRectangle(r, 5.0f);
    g.setColour(goldHi.withAlpha((juce::uint8)0x1a));
    g.drawRoundedRectangle(r.reduced(1.2f), 4.0f, 0.8f);
    g.setColour(accentDim);
    g.drawRoundedRectangle(r, 5.0f, 1.0f);

    juce::Path arrow;
    const float midY = (float)height / 2.0f;
    // The arrow sits 12 to 20 px from the right edge. positionComboBoxText keeps the text label
    // out of that area by ending it 20 px from the right.
    arrow.addTriangle((float)width - 20.0f, midY - 2.0f, (float)width - 12.0f, midY - 2.0f, (float)width - 16.0f,
                      midY + 3.0f);
    g.setColour(accent);
    g.fillPath(arrow);
}

juce::Font KelvoLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return juce::Font(13.0f);
}

void KelvoLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Starts 8 px in and is 28 px narrower than the box, so it ends 20 px from the right, clear of
    // the arrow.
    label.setBounds(8, 0, box.getWidth() - 28, box.getHeight());
    label.setFont(juce::Font(13.0f));
    label.setJustificationType(juce::Justification::centredLeft);
}

juce::Font KelvoLookAndFeel::getLabelFont(juce::Label&)
{
    return juce::Font(13.0f);
}

juce::Typeface::Ptr KelvoLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Same rule as the default look-and-feel installed by EmbeddedFonts: only fonts for the
    // default sans-serif face or the embedded face's own name get the embedded faces.
    if (auto face = EmbeddedFonts::forFont(font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

juce::Font KelvoLookAndFeel::titleFont(float size)
{
    return juce::Font(size, juce::Font::bold).withExtraKerningFactor(0.22f);
}

namespace
{
/** The knob film strips, decoded once and cut into frames as they are first drawn; let go with the
    framework's GUI support rather than at the end of the process, before its checks for leaked
    objects run. */
class KnobStrips : private juce::DeletedAtShutdown
{
public:
    ~KnobStrips() override { clearSingletonInstance(); }

    // The whole strips, null if decoding failed.
    juce::Image large, small;
    // One cached frame per position and strip size; each stays null until knobFrame first cuts it.
    std::array<juce::Image, KelvoLookAndFeel::knobFrames> largeFrames, smallFrames;

    // Both strips are decoded on the first getInstance, so the first knob drawn pays for both.
    KnobStrips()
        : large(decodeStrip(BinaryData::knob_large_png, BinaryData::knob_large_pngSize)),
          small(decodeStrip(BinaryData::knob_small_png, BinaryData::knob_small_pngSize))
    {
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(KnobStrips)
};

JUCE_IMPLEMENT_SINGLETON(KnobStrips)
} // namespace

juce::Image KelvoLookAndFeel::knobLargeStrip()
{
    return KnobStrips::getInstance()->large;
}

juce::Image KelvoLookAndFeel::knobSmallStrip()
{
    return KnobStrips::getInstance()->small;
}

juce::Image KelvoLookAndFeel::knobFrame(bool large, int frame)
{
    auto& strips = *KnobStrips::getInstance();
    // Out-of-range frame numbers are clamped to the first or last frame.
    frame = juce::jlimit(0, knobFrames - 1, frame);
    auto& cached = (large ? strips.largeFrames : strips.smallFrames)[(size_t)frame];
    if (cached.isNull())
    {
        const auto& strip = large ? strips.large : strips.small;
        // Integer division: rows left over below the last whole frame are never used. A strip
        // shorter than knobFrames rows gives 0 here and an empty frame.
        const int frameHeight = strip.getHeight() / knobFrames;
        if (strip.isNull() || frameHeight <= 0)
            return {};
        // The frame is cut once and stored, so later calls for it return the stored image.
        cached = strip.getClippedImage({0, frame * frameHeight, strip.getWidth(), frameHeight});
    }
    return cached;
}

KnobFace KelvoLookAndFeel::knobFace(const juce::Slider& slider, juce::Rectangle<float> bounds)
{
    const auto& props = slider.getProperties();
    // Missing properties default to 0 for the value strip and false for the LED ring.
    const KnobFace::ValueStrip strip{(float)(double)props.getWithDefault(valueStripProperty, 0.0),
                                     (float)(double)props.getWithDefault(valueStripMarginProperty, 0.0)};
    return KnobFace::of(bounds, (bool)props.getWithDefault("ledRing", false), strip);
}

int KelvoLookAndFeel::frameForPosition(float pos) noexcept
{
    // Rounds to the nearest frame: pos 0 gives frame 0, pos 1 the last frame, and anything outside
    // 0 to 1 is clamped.
    return juce::jlimit(0, knobFrames - 1, (int)std::round(pos * (float)(knobFrames - 1)));
}

void KelvoLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    using namespace KelvoColours;
    const auto& props = slider.getProperties();
    // The band colour is stored in the properties as a 64-bit integer and read back as ARGB;
    // without it the ring is gold.
    const juce::Colour ring = props.contains("bandColour")
                                  ? juce::Colour((juce::uint32)(juce::int64)props["bandColour"])
                                  : gold;
    const bool led = (bool)props.getWithDefault("ledRing", false);

    const auto face = knobFace(slider, {(float)x, (float)y, (float)width, (float)height});
    const float radius = face.radius;
    const auto centre = face.centre;
    const float arcR = radius - 2.0f;
    const float toAngle = startAngle + pos * (endAngle - startAngle);

    const bool hot = slider.isMouseButtonDown() || slider.isMouseOverOrDragging();
    const bool enabled = slider.isEnabled();
    // 0 at the centre of travel and 1 at either end; pos 0.25 and pos 0.75 both give 0.5.
    const float depth = juce::jlimit(0.0f, 1.0f, std::abs(pos - 0.5f) * 2.0f);
    const float hotBoost = hot ? 0.2f : 0.0f;

    if (led)
    {
        // At full travel, with no hover, on an enabled knob this is 1 * 0.05 = 0.05, so the 20 px
        // ring gets alpha 0.01 and the 8 px ring 0.05. A disabled knob gets a quarter of that.
        const float glowStrength = (0.5f + 0.5f * depth + hotBoost) * (enabled ? 1.0f : 0.25f) * 0.05f;
        const std::array<std::pair<float, float>, 5> glowRings{
            {{20.0f, 5.0f}, {17.0f, 4.0f}, {14.0f, 3.0f}, {11.0f, 2.0f}, {8.0f, 1.0f}}};
        for (const auto& [strokeWidth, divisor] : glowRings)
        {
            g.setColour(ring.withAlpha(glowStrength / divisor));
            strokeArc(g, centre, arcR, startAngle, endAngle, strokeWidth);
        }
        // A dark 4 px track over the glow, then the value arc from the start angle on top of it.
        g.setColour(slot);
        strokeArc(g, centre, arcR, startAngle, endAngle, 4.0f);

        const float hotScale = hot ? 1.0f : 0.85f;
        g.setColour(ring.withAlpha(enabled ? hotScale * 0.95f : 0.3f));
        strokeArc(g, centre, arcR, startAngle, toAngle, 4.0f);
        // A thin, lighter core down the middle of the value arc.
        g.setColour(towardsWhite(ring).withAlpha(enabled ? hotScale * 0.9f : 0.3f));
        strokeArc(g, centre, arcR, startAngle, toAngle, 1.6f);
    }
    else if (depth > 0.02f && enabled)
    {
        g.setColour(ring.withAlpha(juce::jmin(0.95f, 0.55f + 0.45f * depth + hotBoost)));
        // Without an LED ring, the arc runs from mid-travel to the value and shows the offset from
        // centre; it is hidden within 1 % of centre and on disabled knobs.
        strokeArc(g, centre, radius - 2.5f, startAngle + (endAngle - startAngle) / 2.0f, toAngle, 2.0f);
    }

    const float kr = face.knobRadius;
    const auto knob = face.knob;
    // Knobs at or above largeStripMinRadius use the large strip; smaller ones use the small strip.
    const auto frame = knobFrame(kr >= largeStripMinRadius, frameForPosition(pos));
    // With no frame available, a plain metal disc stands in and nothing else is drawn over it.
    if (frame.isNull())
    {
        g.setColour(metalDeep);
        g.fillEllipse(knob);
        g.setColour(metalEdge);
        g.drawEllipse(knob, 1.5f);
        return;
    }

    // The opacity is reset straight after the image so that the rings drawn below are not dimmed.
    g.setOpacity(enabled ? 1.0f : 0.45f);
    g.drawImage(frame, knob, juce::RectanglePlacement::stretchToFit);
    g.setOpacity(1.0f);

    if (led && enabled)
    {
        g.setColour(ring.withAlpha((juce::uint8)0x1a));
        g.drawEllipse(knob.reduced(2.5f), 1.6f);
    }
    if (hot && enabled)
    {
        // Three halo rings from 7 px out to 3 px out, each more opaque than the one outside it.
        const std::array<std::pair<float, juce::uint8>, 3> halo{{{7.0f, 0x08}, {5.0f, 0x0d}, {3.0f, 0x1a}}};
        for (const auto& [grow, alpha] : halo)
        {
            g.setColour(ring.withAlpha(alpha));
            g.drawEllipse(knob.expanded(grow), 2.0f);
        }
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x1a));
        g.drawEllipse(knob.expanded(1.8f), 1.4f);
    }
}
