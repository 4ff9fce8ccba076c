#include "gui/editor/LabelEditFocus.h"

LabelEditFocus::LabelEditFocus(juce::Component& windowToWatch) : window(windowToWatch)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

LabelEditFocus::~LabelEditFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void LabelEditFocus::globalFocusChanged(juce::Component* focused)
{
    // Called after the change, from the message loop, so the window's own focus handling is over.
    if (focused == nullptr || !window.isParentOf(focused))
        return;
    auto* label = dynamic_cast<juce::Label*>(juce::Component::getCurrentlyModalComponent());
    if (label == nullptr || !window.isParentOf(label))
        return;
    if (auto* text = label->getCurrentTextEditor(); text != nullptr && text != focused)
        text->grabKeyboardFocus();
}
