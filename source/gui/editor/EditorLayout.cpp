#include "gui/editor/EditorLayout.h"

#include <cmath>

EditorLayout EditorLayout::forWindow(int width, int height)
{
    EditorLayout layout;
    const double s = juce::jmin((double)width / designWidth, (double)height / designHeight);
    layout.scale = s;
    // juce::roundToInt sends halves to the even neighbour; the halving itself may leave half a pixel.
    layout.dx = (width - juce::roundToInt(designWidth * s)) / 2.0;
    layout.dy = (height - juce::roundToInt(designHeight * s)) / 2.0;
    layout.transform = juce::AffineTransform::scale((float)s).translated((float)layout.dx, (float)layout.dy);

    const auto g = graphBounds().toDouble();
    layout.graphArea = {juce::roundToInt(g.getX() * s + layout.dx), juce::roundToInt(g.getY() * s + layout.dy),
                        juce::roundToInt(g.getWidth() * s), juce::roundToInt(g.getHeight() * s)};

    const auto area = layout.graphArea.toDouble();
    const double k = s / defaultScale();
    const auto card = masterCheckSize().toDouble() * k;
    const double x = area.getX() + std::floor((area.getWidth() - card.getWidth()) / 2.0);
    const double y = area.getY() + std::floor((area.getHeight() - card.getHeight()) / 2.0);
    layout.masterCheckScale = k;
    layout.masterCheckTransform = juce::AffineTransform::scale((float)k).translated((float)x, (float)y);
    layout.masterCheckArea = masterCheckSize().toFloat().transformedBy(layout.masterCheckTransform);
    return layout;
}

double EditorLayout::defaultScale()
{
    return juce::jmin(1400.0 / designWidth, 820.0 / designHeight);
}
