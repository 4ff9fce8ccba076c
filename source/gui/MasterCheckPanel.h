#pragma once

#include "gui/model/MasterCheckCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEQAudioProcessor;

/** The report card that floats over the graph while the top bar's CHECK button is on: the output's
    integrated loudness and true peak, the headroom to the -1 dBTP ceiling, and a pass or fail verdict
    for four delivery targets. The editor sizes it in window pixels (it is not scaled) and shows or
    hides it; it reads the meters ten times a second for its whole life, so it is current the moment it
    is shown. The verdicts are the render tool's report's own (MasterCheck through MasterCheckCard). */
class MasterCheckPanel : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 100;

    explicit MasterCheckPanel(KelvoEQAudioProcessor& p);
    ~MasterCheckPanel() override;

    void paint(juce::Graphics&) override;
    /** Reads the meters and repaints when what the card shows changed. */
    void timerCallback() override;

    const MasterCheckCard& getCard() const noexcept { return card; }

private:
    void drawTarget(juce::Graphics&, juce::Rectangle<float> row, const MasterCheckCard::Row& target) const;

    /** Everything the card shows, as one string: the card is drawn again only when it changes. */
    juce::String shownText() const;

    KelvoEQAudioProcessor& processor;
    MasterCheckCard card;
    juce::String shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MasterCheckPanel)
};
