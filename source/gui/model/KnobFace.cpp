/*
 * Derives a knob's geometry from its bounds: the area left after cutting the value strip, or after
 * the plain 4-unit inset, sets the ring's radius and centre, and the image square follows from
 * them.
 */
#include "gui/model/KnobFace.h"

KnobFace KnobFace::of(juce::Rectangle<float> bounds, bool ledRing, ValueStrip strip)
{
    KnobFace face;
    juce::Rectangle<float> area;
    if (strip.height > 0.0f)
    {
        auto above = bounds.withTrimmedBottom(juce::jmin(bounds.getHeight(), strip.margin));
        face.valueBox = above.removeFromBottom(juce::jmin(above.getHeight(), strip.height));
        area = above.withTrimmedTop(juce::jmin(above.getHeight(), 4.0f)).reduced(juce::jmin(4.0f, above.getWidth() / 2.0f), 0.0f);
    }
    else
    {
        area = {bounds.getX() + 4.0f, bounds.getY() + 4.0f, juce::jmax(0.0f, bounds.getWidth() - 8.0f),
                juce::jmax(0.0f, bounds.getHeight() - 8.0f)};
    }
    // E.g. a 52 x 60 area gives radius 26; with an LED ring the image radius is 23.4 and its
    // square 46.8 wide.
    face.radius = juce::jmin(area.getWidth(), area.getHeight()) / 2.0f;
    face.centre = area.getCentre();
    face.knobRadius = face.radius * (ledRing ? 0.9f : 0.94f);
    face.knob = {face.centre.x - face.knobRadius, face.centre.y - face.knobRadius, 2.0f * face.knobRadius,
                 2.0f * face.knobRadius};
    return face;
}
