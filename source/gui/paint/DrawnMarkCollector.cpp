/*
 * Gathers the named rectangles where a component tree draws things, all in the root's coordinates.
 * collectDrawnMarks walks the root and then each visible descendant, depth first. For every
 * component, addControlMarks lists its own marks in local coordinates, and collectInto maps them
 * into the root with getLocalArea before merging. A hidden child is skipped together with its
 * whole subtree, but the root is collected whether or not it is visible.
 */
#include "gui/paint/DrawnMarkCollector.h"
#include "gui/theme/KelvoLookAndFeel.h"

namespace
{
// The area is the label's bounds minus its border, and the line count is how many font heights fit
// in it, at least one; for example, a 20-unit area with a 9.5-unit font allows 2 lines.
juce::Rectangle<float> labelTextBounds(juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    auto& lookAndFeel = label.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont(label);
    const auto area = lookAndFeel.getLabelBorderSize(label).subtractedFrom(bounds);
    // As LookAndFeel_V2::drawLabel lays out the text.
    return fittedTextBounds(text, font, area, label.getJustificationType(),
                            juce::jmax(1, (int)((float)area.getHeight() / font.getHeight())),
                            label.getMinimumHorizontalScale());
}

/** The marks a control's look-and-feel draws in it, in its own coordinates. */
void addControlMarks(juce::Component& c, DrawnMarks& marks)
{
    // This check stands apart from the chain below, so a control that is also a MarkSource reports
    // both its own marks and the look-and-feel's.
    if (const auto* source = dynamic_cast<const MarkSource*>(&c))
        source->addMarks(marks);

    if (auto* button = dynamic_cast<juce::TextButton*>(&c))
    {
        const auto face = KelvoLookAndFeel::buttonFace(*button);
        marks.text(face.text);
        if (face.dot)
            marks.dot(button->getButtonText() + " status dot", face.dotGlow.value_or(*face.dot));
        if (face.ledBar)
            marks.line(button->getButtonText() + " LED bar", *face.ledBar);
    }
    else if (auto* label = dynamic_cast<juce::Label*>(&c))
    {
        if (!label->isBeingEdited())
            marks.text(label->getText(), labelTextBounds(*label, label->getText(), label->getLocalBounds()));
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
    {
        // Nothing selected: the box writes its "nothing selected" text where its label would be, from its
        // own origin.
        auto* boxLabel = dynamic_cast<juce::Label*>(box->getChildComponent(0));
        // The placeholder text is reported only while the label is empty and the box has
        // placeholder text; if child 0 is not a Label, no text is reported at all.
        if (boxLabel != nullptr && boxLabel->getText().isEmpty() && box->getTextWhenNothingSelected().isNotEmpty())
            marks.text(box->getTextWhenNothingSelected(),
                       labelTextBounds(*boxLabel, box->getTextWhenNothingSelected(), boxLabel->getLocalBounds()));
        // The arrow mark is 8 by 5 units, 20 units in from the right and 2 units above the middle;
        // for example, a 100x28 box gives (80, 12, 8, 5).
        const float midY = (float)box->getHeight() / 2.0f;
        marks.dot("combo box arrow", {(float)box->getWidth() - 20.0f, midY - 2.0f, 8.0f, 5.0f});
    }
    else if (auto* slider = dynamic_cast<juce::Slider*>(&c))
    {
        // Only rotary sliders report a mark; linear sliders add nothing.
        if (slider->isRotary())
        {
            const auto area = slider->getLookAndFeel().getSliderLayout(*slider).sliderBounds.toFloat();
            marks.dot("knob", KelvoLookAndFeel::knobFace(*slider, area).circle());
        }
    }
}

void collectInto(juce::Component& root, juce::Component& c, DrawnMarks& marks)
{
    DrawnMarks own;
    addControlMarks(c, own);
    // Own marks are collected apart first so that only they are mapped from c into the root; for
    // the root itself the mapping changes nothing.
    marks.addMapped(own, [&](juce::Rectangle<float> area) { return root.getLocalArea(&c, area); });
    for (auto* child : c.getChildren())
        if (child->isVisible())
            collectInto(root, *child, marks);
}
} // namespace

DrawnMarks collectDrawnMarks(juce::Component& root)
{
    DrawnMarks marks;
    collectInto(root, root, marks);
    return marks;
}
