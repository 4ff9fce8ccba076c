#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KelvoEQAudioProcessor;

/** The strip across the top of the editor: logo, presets, A/B, undo, processing mode, bypass and the
    master check button. For now it only holds its place in the layout (1200 x 56 design units). */
class TopBar : public juce::Component
{
public:
    explicit TopBar(KelvoEQAudioProcessor& p) : processor(p) {}

    /** Called with the CHECK button's new state; the editor shows or hides the master check with it. */
    std::function<void(bool)> onMasterCheck;

private:
    [[maybe_unused]] KelvoEQAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBar)
};
