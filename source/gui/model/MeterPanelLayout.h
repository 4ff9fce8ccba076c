#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything of the meter panel goes, in the panel's own units (the editor scales the panel,
    which is designed at 176 x 454). The meter column takes the panel's inner height above the
    124-unit phase-fix block at the bottom. At its foot the correlation and the equaliser's phase
    change take what their rows need; above them true peak keeps 27.6 % of the column and loudness
    has the rest.
*/
struct MeterPanelLayout
{
    static constexpr int kInset = 8;
    static constexpr int kPhaseFixBlockHeight = 124;
    /** The correlation block: its label, track, value and polarity rows (67) and its 2-unit insets. */
    static constexpr float kCorrelationHeight = 71.0f;
    /** The phase-change block: its label (12) and light rows (20) and its insets (1 above and below). */
    static constexpr float kPhaseChangeHeight = 34.0f;

    /** Blocks drawn by the panel's paint (already reduced by 2 where they are drawn inset). */
    juce::Rectangle<float> loudness;
    /** The clip light's row above the true-peak bar (it takes the block's top inset too, so the light's
        ring stays clear of the bar's label), the light itself, and the bar. */
    juce::Rectangle<float> clipLightRow;
    juce::Rectangle<float> clipLight;
    juce::Rectangle<float> truePeakBar;

    juce::Rectangle<float> correlation;
    /** The correlation block's rows: label, track, value, and the polarity warning ("POL?"), beside which
        the polarity buttons sit. */
    juce::Rectangle<float> correlationLabel, correlationTrack, correlationValue, polarityWarning;

    juce::Rectangle<float> phaseChange;
    /** The phase-change block's label, its light (11 units, glow not included) and its value text. */
    juce::Rectangle<float> phaseChangeLabel, phaseChangeLight, phaseChangeValue;

    /** Top of the phase-fix block, where its separator line runs. */
    float phaseFixTop = 0.0f;
    /** The phase-fix box, its title row inside the box's top, and the status light (7 units, glow not
        included) at the title row's right end. */
    juce::Rectangle<float> phaseFixBox, phaseFixTitle, phaseFixLight;

    /** Child components (integer units). */
    juce::Rectangle<int> phaseFixButton;
    juce::Rectangle<int> amountSlider;
    std::array<juce::Rectangle<int>, 3> modeButtons;
    std::array<juce::Rectangle<int>, 3> polarityButtons;

    /** A press in here resets the loudness and true-peak meters: the loudness and true-peak bars, from the
        column's top to the correlation block. */
    juce::Rectangle<int> resetArea;

    static MeterPanelLayout forSize(int width, int height);
};

/** The phase-fix amount as its box shows it: a whole percentage, halves rounded to even ("75%"). */
juce::String phaseFixAmountText(double amount);
/** What the user typed into the box: the number it starts with, in percent ("75" or "75%" give 0.75). */
double phaseFixAmountFromText(const juce::String& text);
