#pragma once

#include "gui/model/ButtonFace.h"
#include "gui/model/KnobFace.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's theme: dark buttons and combo boxes with gold accents, film-strip knobs, and the
    embedded typeface for every label. The editor installs one instance on itself, so every child
    inherits it. */
class KelvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int knobFrames = 128;

    KelvoLookAndFeel();

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    /** Where a text button's dot, LED bar and text go as drawn now. */
    static ButtonFace buttonFace(const juce::Button&);

    /** Where a rotary knob drawn in the given bounds puts its ring, its image and its value text. A knob
        whose value is written under it says so with two properties: the strip's height
        (valueStripProperty) and the margin below it (valueStripMarginProperty). */
    static KnobFace knobFace(const juce::Slider&, juce::Rectangle<float> bounds);
    static constexpr const char* valueStripProperty = "valueStrip";
    static constexpr const char* valueStripMarginProperty = "valueStripMargin";

    /** Bold, widely spaced title text. */
    static juce::Font titleFont(float size);

    /** The knob film strips, decoded once per process and shared by every editor. A strip that fails
        to decode is a null image. */
    static juce::Image knobLargeStrip();
    static juce::Image knobSmallStrip();

    /** One frame of a strip (index limited to the last frame), a view sharing the strip's pixels that
        is made once and reused; null when the strip is. */
    static juce::Image knobFrame(bool large, int frame);

    /** The frame a knob at the given position shows: pos 0 to 1 over all frames, halves rounded away
        from zero. */
    static int frameForPosition(float pos) noexcept;

    /** Knobs at least this large (radius, in pixels) are drawn from the large strip. */
    static constexpr float largeStripMinRadius = 30.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvoLookAndFeel)
};
