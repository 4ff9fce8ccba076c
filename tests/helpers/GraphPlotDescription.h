#pragma once

#include "gui/graph/EQGraphComponent.h"
#include "gui/graph/GraphGeometry.h"

#include <juce_core/juce_core.h>

/** The response graph's plot as the window tests read it: the plot rectangle in the graph's own units,
    and where the graph's origin and its point (1000, 1000) land, which gives the scale and offset to
    wherever `where` maps the graph's points (the screen, or the editor's pixels). */
template <typename Where>
juce::var describeGraphPlot(EQGraphComponent& graph, Where&& where)
{
    const GraphGeometry geometry(graph.getWidth(), graph.getHeight());
    auto* plot = new juce::DynamicObject();
    plot->setProperty("left", geometry.left);
    plot->setProperty("top", geometry.top);
    plot->setProperty("width", geometry.pw);
    plot->setProperty("height", geometry.ph);
    plot->setProperty("origin", where(juce::Point<float>{0.0f, 0.0f}));
    plot->setProperty("unit", where(juce::Point<float>{1000.0f, 1000.0f}));
    return juce::var(plot);
}
