/*
 * Records a box's outline as four line marks, each a strip as thick as the stroke along the box
 * grown by half that thickness.
 */
#include "gui/model/DrawnMarks.h"

void DrawnMarks::outline(const juce::String& name, juce::Rectangle<float> box, float thickness)
{
    const float half = thickness / 2.0f;
    const auto outer = box.expanded(half);
    line(name, outer.withHeight(thickness));
    line(name, outer.withTop(outer.getBottom() - thickness));
    line(name, outer.withWidth(thickness));
    line(name, outer.withLeft(outer.getRight() - thickness));
}
