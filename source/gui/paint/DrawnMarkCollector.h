#pragma once

#include "gui/model/DrawnMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Everything drawn in a component and its visible children where it is drawn, in the component's own
    coordinates: what each panel reports of its own paint (MarkSource), and the texts, dots and knobs of
    the controls as the look-and-feel draws them (buttons, labels, combo boxes, rotary knobs). The
    editor's geometry checks read the window's marks from here. */
DrawnMarks collectDrawnMarks(juce::Component& root);
