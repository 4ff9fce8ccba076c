#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEQAudioProcessor;

/** The meter strip at the right of the editor: loudness, true peak, correlation and the phase
    controls. For now it only holds its place in the layout (176 x 454 design units). */
class MeterPanel : public juce::Component
{
public:
    explicit MeterPanel(KelvoEQAudioProcessor& p) : processor(p) {}

private:
    [[maybe_unused]] KelvoEQAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeterPanel)
};
