#pragma once

#include "analysis/MasterCheck.h"
#include "gui/model/StatusTone.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the master-check card shows: the output's integrated loudness and true peak, the headroom to
    the ceiling, and a verdict per delivery target. The verdicts are the ones the render tool's report
    gives (MasterCheck); this only turns them into texts and tones.
*/
class MasterCheckCard
{
public:
    struct Row
    {
        juce::String name;
        /** The target without decimals, e.g. "-14 LUFS". */
        juce::String targetText;
        /** good when it passes, amber when one of loudness and peak is right, warm when neither. */
        StatusTone tone;
        /** "PASS" or "FAIL". */
        juce::String verdictText;
    };

    /** Takes new meter readings (10 times a second); a non-finite one keeps the value shown. */
    void update(float integratedLufs, float truePeakHoldDbtp);

    float integrated() const noexcept { return integratedLufs; }
    float truePeak() const noexcept { return truePeakDbtp; }

    juce::String integratedText() const { return juce::String(integratedLufs, 1) + " LUFS"; }
    juce::String truePeakText() const { return juce::String(truePeakDbtp, 1) + " dBTP"; }
    /** warm above the ceiling, else good. */
    StatusTone truePeakTone() const noexcept;
    juce::String headroomText() const;

    std::array<Row, MasterCheck::kTargets.size()> rows() const;

    static StatusTone toneFor(MasterCheck::Status status) noexcept;

    /** Where the card's parts go at a given size (the card is not scaled with the editor). */
    struct Layout
    {
        juce::Rectangle<float> title;
        juce::Rectangle<float> integratedLabel, integratedValue;
        juce::Rectangle<float> truePeakLabel, truePeakValue;
        juce::Rectangle<float> headroom;
        std::array<juce::Rectangle<float>, MasterCheck::kTargets.size()> rows;
    };
    static Layout layout(float width, float height);

    /** The parts of one target row: name, target, the cell the status light is centred in, verdict. */
    struct RowLayout
    {
        juce::Rectangle<float> name, target, light, verdict;
    };
    static RowLayout layoutRow(juce::Rectangle<float> row);

private:
    float integratedLufs = MasterCheck::kDisplayFloor;
    float truePeakDbtp = MasterCheck::kDisplayFloor;
};
