#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keys with a label of the editor while its text is being typed.

    A label being edited is modal, so nothing else in the window can legitimately take the keyboard focus
    until the edit ends. Yet when the window gets the focus back from the system, the framework hands it
    to whichever component had it before the window lost it, even if a label's text box has opened in
    between, and the keys then fall past the label. A stacking window manager (openbox) moves the focus to
    the host's window on every click, before the plug-in's window takes it back, so there a click on a
    value box opened its text box and typing did not reach it. When the focus lands on another component of
    this window during an edit, it is given back to the text box; a focus that left the window is left
    alone, so the host keeps its keys. */
class LabelEditFocus : private juce::FocusChangeListener
{
public:
    explicit LabelEditFocus(juce::Component& window);
    ~LabelEditFocus() override;

private:
    void globalFocusChanged(juce::Component* focused) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE(LabelEditFocus)
};
