/*
 * Fits the fixed design canvas into a window at the largest uniform scale, centres it, and
 * converts the graph's design bounds into window pixels.
 */
#include "gui/EditorLayout.h"

EditorLayout EditorLayout::forWindow(int width, int height)
{
    EditorLayout layout;
    // Taking the smaller ratio keeps the whole canvas visible; dx or dy centres the slack left on
    // the other axis.
    const double s = juce::jmin((double)width / designWidth, (double)height / designHeight);
    layout.scale = s;
    // juce::roundToInt sends halves to the even neighbour; the halving itself may leave half a pixel.
    layout.dx = (width - juce::roundToInt(designWidth * s)) / 2.0;
    layout.dy = (height - juce::roundToInt(designHeight * s)) / 2.0;
    layout.transform = juce::AffineTransform::scale((float)s).translated((float)layout.dx, (float)layout.dy);

    const auto g = graphBounds().toDouble();
    layout.graphArea = {juce::roundToInt(g.getX() * s + layout.dx), juce::roundToInt(g.getY() * s + layout.dy),
                        juce::roundToInt(g.getWidth() * s), juce::roundToInt(g.getHeight() * s)};

    const auto area = layout.graphArea;
    // The card is at most 500 x 380 less 40 and clamps at 0. For example, a 300-pixel-wide graph
    // gets a 260-pixel card, centred in the graph.
    const int cardWidth = juce::jmax(0, juce::jmin(area.getWidth(), 500) - 40);
    const int cardHeight = juce::jmax(0, juce::jmin(area.getHeight(), 380) - 40);
    layout.masterCheckBounds = {area.getX() + (area.getWidth() - cardWidth) / 2,
                                area.getY() + (area.getHeight() - cardHeight) / 2, cardWidth, cardHeight};
    return layout;
}
