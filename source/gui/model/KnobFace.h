#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where a rotary knob of the theme draws its ring and its film-strip image, and, for a knob whose value
    is written under it, the strip kept for that text.

    Without a strip the knob takes its bounds less 4 units on every side. With one, the strip is cut from
    the bottom (above a margin) and the knob takes what is above it less 4 units at the top and sides, so
    neither the ring nor the image reaches into the text. */
struct KnobFace
{
    /** The strip under the knob kept for its value text: its height and the margin below it. */
    struct ValueStrip
    {
        float height = 0.0f;
        float margin = 0.0f;
    };

    juce::Point<float> centre;
    /** The ring's outer edge: nothing of the ring or the image lies outside this circle. */
    float radius = 0.0f;
    /** The film-strip image's radius and square. */
    float knobRadius = 0.0f;
    juce::Rectangle<float> knob;
    /** Where the value text goes; empty without a strip. */
    juce::Rectangle<float> valueBox;

    juce::Rectangle<float> circle() const
    {
        return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
    }

    /** The image is 0.9 of the radius inside an LED ring, 0.94 otherwise. */
    static KnobFace of(juce::Rectangle<float> bounds, bool ledRing, ValueStrip strip);
    static KnobFace of(juce::Rectangle<float> bounds, bool ledRing) { return of(bounds, ledRing, ValueStrip{}); }
};
