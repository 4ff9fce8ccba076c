#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything of the meter panel goes, in the panel's own units (the editor scales the panel,
    which is designed at 176 x 454). The meter column takes the panel's inner height above the
    124-unit phase-fix block at the bottom: 40 % loudness, then 46 % of the rest true peak, then
    correlation and the equaliser's phase change.
*/
struct MeterPanelLayout
{
    static constexpr int kInset = 8;
    static constexpr int kPhaseFixBlockHeight = 124;

    /** Blocks drawn by the panel's paint (already reduced by 2 where they are drawn inset). */
    juce::Rectangle<float> loudness;
    /** The clip light's row at the top of the true-peak block, and the bar below it. */
    juce::Rectangle<float> clipLightRow;
    juce::Rectangle<float> truePeakBar;
    juce::Rectangle<float> correlation;
    juce::Rectangle<float> phaseChange;
    /** Top of the phase-fix block, where its separator line runs. */
    float phaseFixTop = 0.0f;

    /** Child components (integer units). */
    juce::Rectangle<int> phaseFixButton;
    juce::Rectangle<int> amountSlider;
    std::array<juce::Rectangle<int>, 3> modeButtons;
    std::array<juce::Rectangle<int>, 3> polarityButtons;

    /** A press in here resets the loudness and true-peak meters: the loudness and true-peak bars. */
    juce::Rectangle<int> resetArea;

    static MeterPanelLayout forSize(int width, int height);
};

/** The phase-fix amount as its box shows it: a whole percentage, halves rounded to even ("75%"). */
juce::String phaseFixAmountText(double amount);
/** What the user typed into the box: the number it starts with, in percent ("75" or "75%" give 0.75). */
double phaseFixAmountFromText(const juce::String& text);
