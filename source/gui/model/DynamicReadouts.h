#pragma once

#include "gui/model/Lettering.h"

#include <vector>

/** Where the graph puts the readouts of its dynamic bands: each band's live gain change in a box above
    its node, the same change as "... dB GR" under it, and its threshold's label beside the threshold
    line, so that none of them lands on another, on a node or its tags, or on the graph's other labels.

    The gain readouts keep their places whether or not the band is moving (there is room for them on
    every frame, so nothing jumps when the gain starts to change); they go below the node where there is
    no room above it in the plot, and the other way round. The threshold label tries the line's ends,
    above the line and below it, inside the zone and then just outside it, and takes the first place
    that is free; where none is, the least covered one. */
class DynamicReadoutLayout
{
public:
    struct Zone
    {
        /** The node's centre and what it carries (see NodeFace). */
        juce::Point<float> node;
        bool channelTag = false, external = false, solo = false;
        /** The detection zone's edges and the threshold line's height. */
        float xLo = 0.0f, xHi = 0.0f, thresholdY = 0.0f;
        juce::String thresholdText;

        bool operator==(const Zone& o) const noexcept
        {
            return node == o.node && channelTag == o.channelTag && external == o.external && solo == o.solo &&
                   xLo == o.xLo && xHi == o.xHi && thresholdY == o.thresholdY && thresholdText == o.thresholdText;
        }
    };

    struct Readouts
    {
        /** The live gain change's box and the "... dB GR" text's box. */
        juce::Rectangle<float> gainBox, reductionText;
        Lettering threshold;
    };

    static constexpr float gainBoxWidth = 64.0f, gainBoxHeight = 16.0f;
    static constexpr float reductionWidth = 80.0f, reductionHeight = 12.0f;

    static juce::Font thresholdFont() { return juce::Font(8.5f, juce::Font::bold); }

    /** Places every zone's readouts inside the plot, clear of the nodes' extents and the other labels
        given (`avoid`), and of each other. Node extents are taken at the largest node radius, so the
        places do not move when a node is hovered or selected. */
    static std::vector<Readouts> place(const std::vector<Zone>& zones, juce::Rectangle<float> plot,
                                       const std::vector<juce::Rectangle<float>>& avoid);
};
