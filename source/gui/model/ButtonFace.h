#pragma once

#include "gui/model/Lettering.h"

#include <optional>

/** Where a text button of the theme draws its parts: the body, the LED bar along its bottom while it is
    on, the status dot of a button that keeps a state, and its text.

    The text is centred on the button unless that would put it on the status dot's glow; then it starts
    just right of the glow, and a text still too wide is narrowed to fit rather than cut short. */
struct ButtonFace
{
    /** The body: the button's bounds less a unit on every side. */
    juce::Rectangle<float> body;
    /** The lit bar along the bottom of a button that is on. */
    std::optional<juce::Rectangle<float>> ledBar;
    /** The status dot and the glow around it while on (the dot alone while off). */
    std::optional<juce::Rectangle<float>> dot, dotGlow;
    Lettering text;

    static constexpr float textHeight = 13.0f;

    static ButtonFace of(float width, float height, const juce::String& text, bool on, bool hasStatusDot);
};
