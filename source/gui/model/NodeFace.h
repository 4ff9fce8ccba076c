#pragma once

#include "gui/model/Lettering.h"

/** Where a band's node on the graph draws its parts around its centre: the body, the glint, the number,
    and the tags of a band that processes one channel, is dynamic or is soloed.

    The glint sits at the body's upper left, clear of the number, which it would otherwise dot like an
    "i"; the number has the body to itself. */
struct NodeFace
{
    juce::Point<float> centre;
    float radius = 11.0f;

    /** The largest radius a node is drawn with (while dragged). */
    static constexpr float largestRadius = 14.0f;
    /** How far the highlighted rim reaches beyond the body. */
    static constexpr float rimReach = 4.2f;

    juce::Rectangle<float> body() const { return circle(radius); }
    juce::Rectangle<float> rim() const { return circle(radius + rimReach); }
    juce::Rectangle<float> glint() const;

    Lettering number(int bandIndex) const;
    /** The channel's letter above the node, and the badge at its lower right with the letter in it. */
    Lettering channelTag(const juce::String& tag) const;
    juce::Rectangle<float> channelBadge() const;
    Lettering channelBadgeText(const juce::String& tag) const;
    /** The DYN tag under a dynamic band's node ("DYN · SC" when its side-chain triggers it). */
    juce::Rectangle<float> dynamicTag(bool external) const;
    Lettering dynamicTagText(bool external) const;
    /** The solo mark at the upper right and its "S". */
    juce::Rectangle<float> soloMark() const;
    Lettering soloText() const;

    /** Everything the node draws with the given decorations, its highlighted rim included. */
    juce::Rectangle<float> extent(bool channelTag, bool dynamic, bool external, bool solo) const;

private:
    juce::Rectangle<float> circle(float r) const { return {centre.x - r, centre.y - r, 2.0f * r, 2.0f * r}; }
};
