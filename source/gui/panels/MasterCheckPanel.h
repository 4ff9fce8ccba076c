#pragma once

#include "gui/model/DrawnMarks.h"
#include "gui/model/MasterCheckCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEQAudioProcessor;

/** The report card that floats over the graph while the top bar's CHECK button is on: the output's
    integrated loudness and true peak, the headroom to the -1 dBTP ceiling, and a pass or fail verdict
    for four delivery targets. The editor sizes it in window pixels (it is not scaled) and shows or
    hides it; it reads the meters ten times a second for its whole life, so it is current the moment it
    is shown. The verdicts are the render tool's report's own (MasterCheck through MasterCheckCard).

    It is laid out at 460 x 340 units, its size in the default window; the editor scales it with the
    window, so it covers the same share of the graph at every size. */
class MasterCheckPanel : public juce::Component, public juce::Timer, public MarkSource
{
public:
    static constexpr int timerPeriodMs = 100;
    static constexpr int designWidth = 460;
    static constexpr int designHeight = 340;

    explicit MasterCheckPanel(KelvoEQAudioProcessor& p);
    ~MasterCheckPanel() override;

    void paint(juce::Graphics&) override;
    /** Reads the meters and repaints when what the card shows changed. */
    void timerCallback() override;
    void addMarks(DrawnMarks&) const override;

    const MasterCheckCard& getCard() const noexcept { return card; }

private:
    struct TargetRow
    {
        Lettering name, target;
        /** The status light (12 units; its glow reaches 3 further). */
        juce::Rectangle<float> light;
        Lettering verdict;
    };
    /** Every text of the card and the target rows' lights, where paint draws them. */
    struct Texts
    {
        Lettering title, integratedLabel, integratedValue, truePeakLabel, truePeakValue, headroom;
        std::array<TargetRow, MasterCheck::kTargets.size()> rows;
    };
    Texts texts() const;
    void drawTarget(juce::Graphics&, const TargetRow&, juce::Colour) const;

    /** Everything the card shows, as one string: the card is drawn again only when it changes. */
    juce::String shownText() const;

    KelvoEQAudioProcessor& processor;
    MasterCheckCard card;
    juce::String shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MasterCheckPanel)
};
