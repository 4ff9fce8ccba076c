#include "gui/model/DynamicReadouts.h"
#include "gui/model/NodeFace.h"

#include <optional>

namespace
{
constexpr float kGap = 3.0f;

float coveredArea(juce::Rectangle<float> area, const std::vector<juce::Rectangle<float>>& others)
{
    float covered = 0.0f;
    for (const auto& other : others)
    {
        const auto common = area.getIntersection(other);
        covered += common.getWidth() * common.getHeight();
    }
    return covered;
}

// A box of the given size centred on x (kept inside the plot's width), at the given top.
juce::Rectangle<float> centredOn(float x, float top, float width, float height, juce::Rectangle<float> plot)
{
    const float left = juce::jlimit(plot.getX() + 2.0f, juce::jmax(plot.getX() + 2.0f, plot.getRight() - 2.0f - width),
                                    x - width / 2.0f);
    return {left, top, width, height};
}

// Which of the places to take: the first inside the plot that covers nothing taken, else the least
// covered one inside the plot, else the first (which the caller then holds inside the plot).
size_t choose(const std::vector<juce::Rectangle<float>>& places, juce::Rectangle<float> plot,
              const std::vector<juce::Rectangle<float>>& taken)
{
    const auto inside = plot.reduced(2.0f);
    std::optional<size_t> best;
    float bestCovered = 0.0f;
    for (size_t i = 0; i < places.size(); ++i)
    {
        if (!inside.contains(places[i]))
            continue;
        const float covered = coveredArea(places[i], taken);
        if (covered <= 0.0f)
            return i;
        if (!best || covered < bestCovered)
            best = i, bestCovered = covered;
    }
    return best.value_or(0);
}

juce::Rectangle<float> chooseBox(const std::vector<juce::Rectangle<float>>& places, juce::Rectangle<float> plot,
                                 const std::vector<juce::Rectangle<float>>& taken)
{
    return places[choose(places, plot, taken)].constrainedWithin(plot.reduced(2.0f));
}
} // namespace

std::vector<DynamicReadoutLayout::Readouts> DynamicReadoutLayout::place(const std::vector<Zone>& zones,
                                                                        juce::Rectangle<float> plot,
                                                                        const std::vector<juce::Rectangle<float>>& avoid)
{
    std::vector<juce::Rectangle<float>> taken(avoid);
    std::vector<juce::Rectangle<float>> extents;
    for (const auto& zone : zones)
    {
        const NodeFace face{zone.node, NodeFace::largestRadius};
        extents.push_back(face.extent(zone.channelTag, true, zone.external, zone.solo));
    }
    taken.insert(taken.end(), extents.begin(), extents.end());

    std::vector<Readouts> result;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& zone = zones[i];
        const auto& extent = extents[i];

        // The gain box above the node and the reduction text under it, each on the other side where
        // that is not free.
        const float x = zone.node.x;
        const auto box = chooseBox({centredOn(x, extent.getY() - kGap - gainBoxHeight, gainBoxWidth, gainBoxHeight, plot),
                                 centredOn(x, extent.getBottom() + kGap, gainBoxWidth, gainBoxHeight, plot)},
                                plot, taken);
        taken.push_back(box);
        const bool boxBelow = box.getY() > zone.node.y;
        const float below = (boxBelow ? box.getBottom() : extent.getBottom()) + kGap;
        const float above = (boxBelow ? extent.getY() : box.getY()) - kGap - reductionHeight;
        const auto text = chooseBox({centredOn(x, below, reductionWidth, reductionHeight, plot),
                                  centredOn(x, above, reductionWidth, reductionHeight, plot)},
                                 plot, taken);
        taken.push_back(text);
        result.push_back({box, text, {}});
    }

    // The threshold labels go last, around everything else.
    const auto font = thresholdFont();
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& zone = zones[i];
        const float width = font.getStringWidthFloat(zone.thresholdText) + 2.0f;
        const float height = 11.0f;
        const float y = zone.thresholdY;
        const float inset = 4.0f, above = y - height - 1.0f, below = y + 1.0f;
        const auto right = juce::Justification::centredRight, left = juce::Justification::centredLeft;
        // At the line's right end inside the zone, then its left end, then beyond the zone and beyond
        // the node with its readouts, which a narrow zone's line runs through.
        const auto around = extents[i].getUnion(result[i].gainBox).getUnion(result[i].reductionText);
        const float beyondRight = juce::jmax(zone.xHi, around.getRight()) + inset;
        const float beyondLeft = juce::jmin(zone.xLo, around.getX()) - inset - width;
        const std::pair<juce::Point<float>, juce::Justification> places[]{
            {{zone.xHi - inset - width, above}, right}, {{zone.xHi - inset - width, below}, right},
            {{zone.xLo + inset, above}, left},          {{zone.xLo + inset, below}, left},
            {{zone.xHi + inset, above}, left},          {{zone.xHi + inset, below}, left},
            {{zone.xLo - inset - width, above}, right}, {{zone.xLo - inset - width, below}, right},
            {{beyondRight, above}, left},               {{beyondRight, below}, left},
            {{beyondLeft, above}, right},               {{beyondLeft, below}, right}};
        std::vector<Lettering> labels;
        std::vector<juce::Rectangle<float>> bounds;
        for (const auto& [topLeft, justification] : places)
        {
            labels.push_back({zone.thresholdText, font, {topLeft.x, topLeft.y, width, height}, justification, false});
            bounds.push_back(labels.back().bounds());
        }
        auto best = labels[choose(bounds, plot, taken)];
        best.box = best.box.constrainedWithin(plot.reduced(2.0f));
        result[i].threshold = best;
        taken.push_back(best.bounds());
    }
    return result;
}
