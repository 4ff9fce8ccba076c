/*
 * Computes, from the node's centre and radius alone, the rectangle or lettering for each part a
 * band node draws. Each Lettering pairs a text with a bold font, its box and centred
 * justification. The tags keep fixed sizes at fixed offsets from the centre, and extent unions the
 * rim with whichever decorations are on, so the area a node covers comes from the same numbers the
 * painter uses.
 */
#include "gui/model/NodeFace.h"

namespace
{
juce::Font bold(float height)
{
    return juce::Font(height, juce::Font::bold);
}

// Built from its code point, so the source file's text encoding has no effect on it.
const juce::String kMiddleDot = juce::String::charToString((juce::juce_wchar)0x00b7);
} // namespace

juce::Rectangle<float> NodeFace::glint() const
{
    // Up and to the left by 0.62 of the radius: outside the number's line of text, inside the body.
    const float offset = 0.62f * radius;
    // A 2 by 2 square centred on that point: at radius 11 the offset is 6.82, so the square's top
    // left is 7.82 left of and above the centre.
    return {centre.x - offset - 1.0f, centre.y - offset - 1.0f, 2.0f, 2.0f};
}

Lettering NodeFace::number(int bandIndex) const
{
    // Shown one-based, so band index 0 reads "1"; at the default radius 11 the font is about 10.45
    // tall, boxed by the body.
    return {juce::String(bandIndex + 1), bold(0.95f * radius), body(), juce::Justification::centred, false};
}

Lettering NodeFace::channelTag(const juce::String& tag) const
{
    // A fixed 60 by 12 box centred on the node's x, its top 16 above the body's top edge, so only
    // its height follows the radius.
    return {tag, bold(10.0f), {centre.x - 30.0f, centre.y - radius - 16.0f, 60.0f, 12.0f}, juce::Justification::centred,
            false};
}

juce::Rectangle<float> NodeFace::channelBadge() const
{
    return {centre.x + 0.85f * radius, centre.y + 0.25f * radius, 12.0f, 12.0f};
}

Lettering NodeFace::channelBadgeText(const juce::String& tag) const
{
    return {tag, bold(8.0f), channelBadge(), juce::Justification::centred, false};
}

juce::Rectangle<float> NodeFace::dynamicTag(bool external) const
{
    const float width = external ? 50.0f : 32.0f;
    // Centred under the node, its top 4 below 1.05 of the radius; the wider 50-unit box holds the
    // longer "DYN · SC".
    return {centre.x - width / 2.0f, centre.y + 1.05f * radius + 4.0f, width, 11.0f};
}

Lettering NodeFace::dynamicTagText(bool external) const
{
    return {external ? "DYN " + kMiddleDot + " SC" : juce::String("DYN"), bold(7.5f), dynamicTag(external),
            juce::Justification::centred, false};
}

juce::Rectangle<float> NodeFace::soloMark() const
{
    return {centre.x + 0.55f * radius, centre.y - 1.35f * radius, 10.0f, 10.0f};
}

Lettering NodeFace::soloText() const
{
    return {"S", bold(7.5f), soloMark(), juce::Justification::centred, false};
}

juce::Rectangle<float> NodeFace::extent(bool channelTag, bool dynamic, bool external, bool solo) const
{
    auto area = rim();
    if (channelTag)
        area = area.getUnion(this->channelTag("M").bounds()).getUnion(channelBadge());
    if (dynamic)
        area = area.getUnion(dynamicTag(external));
    if (solo)
        area = area.getUnion(soloMark());
    return area;
}
