#pragma once

#include "gui/panels/RotaryKnob.h"
#include "gui/model/ControlEdit.h"
#include "gui/model/MeterBallistics.h"
#include "gui/model/DrawnMarks.h"
#include "gui/model/MeterPanelLayout.h"
#include "gui/model/SegmentedBarMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <optional>

class KelvoEQAudioProcessor;

/** The meter strip at the right of the editor (laid out at 176 x 454 units; the editor scales it):
    output loudness and true peak with their holds and the clip light, the output correlation with the
    input's as a marker and the polarity warning, the change in correlation the equaliser causes, and
    the phase-fix block with its switch, amount knob, kernel modes and polarity choices.

    It reads the processor's meters and parameters 30 times a second and writes only parameters, each
    user action as one named undo step inside change gestures. The controls show the parameters'
    current values on every tick, so host automation moves them too. A click on the loudness or
    true-peak bars resets both meters. */
class MeterPanel : public juce::Component, public juce::Timer, public MarkSource
{
public:
    static constexpr int designWidth = 176;
    static constexpr int designHeight = 454;
    static constexpr int timerPeriodMs = 33;

    explicit MeterPanel(KelvoEQAudioProcessor& p);
    ~MeterPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void addMarks(DrawnMarks&) const override;

    /** One display tick: reads the meters, advances the ballistics, follows the parameters, repaints. */
    void timerCallback() override;

    const MeterBallistics& getBallistics() const noexcept { return ballistics; }
    const MeterPanelLayout& getLayout() const noexcept { return layout; }
    juce::TextButton& getPhaseFixButton() noexcept { return phaseFixButton; }
    RotaryKnob& getAmountSlider() noexcept { return amountSlider; }
    juce::TextButton& getModeButton(int k) { return modeButtons.at((size_t)k); }
    juce::TextButton& getPolarityButton(int k) { return polarityButtons.at((size_t)k); }

private:
    void buildControls();
    void followParameters();
    void writeChoice(const juce::String& parameterID, int index);
    float rawParameter(const juce::String& id) const;

    /** One segmented bar as paint draws it: its parts, label, scale and readings. */
    struct BarLook
    {
        SegmentedBarMeter::Layout parts;
        juce::String label;
        float value, top, hold;
        juce::String valueText, subText;
    };
    struct BarTexts
    {
        Lettering label, value, subText;
    };
    struct CorrelationTexts
    {
        Lettering label, value, warning;
    };
    struct PhaseChangeTexts
    {
        Lettering label, value;
    };
    BarLook loudnessBar() const;
    BarLook truePeakBar() const;
    static BarTexts barTexts(const BarLook&);
    CorrelationTexts correlationTexts() const;
    PhaseChangeTexts phaseChangeTexts() const;
    Lettering phaseFixTitle() const;
    juce::Rectangle<float> clipLightRing() const;
    juce::Rectangle<float> phaseChangeGlow(bool flashing) const;
    juce::Rectangle<float> phaseFixLightGlow(bool on) const;

    void drawVBar(juce::Graphics&, const BarLook&) const;
    void drawClipLight(juce::Graphics&) const;
    void drawCorrelation(juce::Graphics&) const;
    void drawPhaseChange(juce::Graphics&) const;
    void drawPhaseFixBlock(juce::Graphics&) const;

    KelvoEQAudioProcessor& processor;
    ControlEdit edits;
    juce::TextButton phaseFixButton{"PHASE FIX"};
    RotaryKnob amountSlider;
    std::array<juce::TextButton, 3> modeButtons{juce::TextButton{"SAFE"}, juce::TextButton{"BAL"}, juce::TextButton{"STR"}};
    std::array<juce::TextButton, 3> polarityButtons{juce::TextButton{"OFF"}, juce::TextButton{"INV L"},
                                                    juce::TextButton{"INV R"}};
    // True while the timer moves the controls to the parameters' values, so that is never taken for a
    // user action.
    bool syncing = false;
    MeterBallistics ballistics;
    // What the last repaint asked for was drawn from (see timerCallback).
    std::optional<std::uint64_t> requestedDigest;
    MeterPanelLayout layout = MeterPanelLayout::forSize(designWidth, designHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeterPanel)
};
