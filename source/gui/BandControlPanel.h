#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEQAudioProcessor;

/** The controls along the bottom of the editor for the selected band and the global trims. For now it
    only holds its place in the layout (1200 x 190 design units) and follows the graph's selection. */
class BandControlPanel : public juce::Component
{
public:
    explicit BandControlPanel(KelvoEQAudioProcessor& p) : processor(p) {}

    void setSelectedBand(int band) { selectedBand = juce::jlimit(0, 23, band); }
    int getSelectedBand() const noexcept { return selectedBand; }

private:
    [[maybe_unused]] KelvoEQAudioProcessor& processor;
    int selectedBand = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandControlPanel)
};
