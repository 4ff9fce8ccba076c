#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEQAudioProcessor;

/** The report card that floats over the graph while the top bar's CHECK button is on. For now it only
    holds its place: the editor sizes it in window pixels and shows or hides it. */
class MasterCheckPanel : public juce::Component
{
public:
    explicit MasterCheckPanel(KelvoEQAudioProcessor& p) : processor(p) {}

private:
    [[maybe_unused]] KelvoEQAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MasterCheckPanel)
};
