#pragma once

#include "gui/panels/RotaryKnob.h"
#include "gui/model/ControlEdit.h"
#include "gui/model/DrawnMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class KelvoEQAudioProcessor;

/** The controls along the bottom of the editor: the selected band's frequency, gain, Q, type, slope,
    channel, solo and on/off in the upper row; its dynamic settings (only while the band is dynamic), the
    analyser settings, the trims and gain match in the lower row.

    It only writes parameters, each user action as one named undo step inside change gestures
    (ControlEdit), and a 33 ms timer copies the parameters back into the controls so edits from the graph,
    the host or a preset show here. The timer never moves a knob while one is being dragged. The knobs
    take the editor's gestures (RotaryKnob): Shift-drag for fine steps, double-click or Ctrl/Alt-click for
    the parameter's default. The value under each knob is a box: click it and type a value ("1.5k",
    "-3 dB", "Q 2"). "BAND OFF" is lit while the band is off. */
class BandControlPanel : public juce::Component, public MarkSource, private juce::Timer
{
public:
    explicit BandControlPanel(KelvoEQAudioProcessor& p);
    ~BandControlPanel() override;

    void setSelectedBand(int band);
    int getSelectedBand() const noexcept { return selectedBand; }

    void paint(juce::Graphics&) override;
    void resized() override;
    void addMarks(DrawnMarks&) const override;

    /** Copies the parameter values into the controls (the 33 ms sync). */
    void timerCallback() override;

    /** The knobs in painting order: frequency, gain, Q, analyser, input, output, then the four dynamic
        ones; their parameter keys, and whether a key belongs to the selected band. */
    static constexpr int numKnobs = 10;
    RotaryKnob& getKnob(int index) noexcept { return *knobs[(size_t)index].slider; }
    juce::Label& getValueBox(int index) noexcept { return *knobs[(size_t)index].valueBox; }
    /** The parameter a knob writes now (band knobs follow the selection). */
    juce::String parameterFor(int knobIndex) const;

    /** Typed entry into a knob's value box: read with the knob's format and written as one step. */
    void enterValueText(int knobIndex, const juce::String& text);

    juce::ComboBox& getSlopeBox() noexcept { return slopeBox; }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    juce::ComboBox& getTiltBox() noexcept { return tiltBox; }
    juce::TextButton& getTypeSegment(int type) noexcept { return typeSegments[(size_t)type]; }
    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    juce::TextButton& getBandOffButton() noexcept { return bandOffButton; }
    juce::TextButton& getDynamicButton() noexcept { return dynamicButton; }
    juce::TextButton& getMatchButton() noexcept { return matchButton; }
    juce::TextButton& getFreezeButton() noexcept { return freezeButton; }
    juce::Label& getHeader() noexcept { return headerLabel; }
    bool isKnobDragging() const noexcept { return edits.isDragging(); }

private:
    struct Knob
    {
        RotaryKnob* slider;
        juce::Label* caption;
        juce::Label* valueBox;
        const char* key;
        bool bandKey;
    };

    void styleKnob(juce::Slider&, juce::Label&, const juce::String& caption);
    void wireKnob(int knobIndex);
    void setUpChoiceBox(juce::ComboBox&, const juce::StringArray& items, const char* key, bool bandKey);
    /** A toggle that writes its parameter: 1 when lit, or 0 when lit for an `inverted` toggle. */
    void setUpToggle(juce::TextButton&, const char* key, bool bandKey, bool inverted = false);
    juce::String idFor(const char* key, bool bandKey) const;
    float rawValue(const juce::String& id) const;
    void syncTypeSegments();
    void showValueText(int knobIndex);

    /** The rounded box behind the lower row (empty when the panel is too short for it), the separators
        between the upper row's groups, and the horizontal rule above the lower row, as paint draws them. */
    juce::Rectangle<float> lowerBay() const;
    std::vector<juce::Rectangle<float>> separators() const;
    std::vector<juce::Rectangle<float>> rule() const;

    RotaryKnob freqKnob, gainKnob, qKnob;
    RotaryKnob anaSpeedKnob, inGainKnob, outGainKnob;
    RotaryKnob dthrKnob, dratKnob, datkKnob, drelKnob;
    juce::ComboBox typeBox, slopeBox, channelBox;
    std::array<juce::TextButton, 8> typeSegments;
    juce::TextButton soloButton{"SOLO"}, bandOffButton{"BAND OFF"}, dynamicButton{"DYNAMIC"};
    juce::TextButton matchButton{"MATCH"}, freezeButton{"FREEZE"};
    juce::ComboBox tiltBox;
    juce::Label freqLabel, gainLabel, qLabel, typeLabel, slopeLabel, modeLabel, anaSpeedLabel, inGainLabel,
        outGainLabel;
    juce::Label headerLabel;
    juce::Label dthrLabel, dratLabel, datkLabel, drelLabel;
    std::array<juce::Label, numKnobs> valueBoxes;

    KelvoEQAudioProcessor& processor;
    ControlEdit edits;
    std::array<Knob, numKnobs> knobs;
    int selectedBand = 0;
    bool syncing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandControlPanel)
};
