/*
 * Computes every rectangle of the meter panel for a given size in two passes. placeBlocks divides
 * the float geometry into the meter column, the correlation and phase-change blocks and the
 * phase-fix box. placeControls then sets the integer bounds of the child components and reads the
 * polarity warning row that placeBlocks wrote, so it must run second. The file also converts the
 * phase-fix amount to and from its percentage text.
 */
#include "gui/model/MeterPanelLayout.h"

#include <cmath>

namespace
{
juce::Rectangle<float> takeTop(juce::Rectangle<float>& area, float amount)
{
    return area.removeFromTop(std::min(area.getHeight(), amount));
}

void placeBlocks(MeterPanelLayout& l, float w, float h)
{
    // The inner height is what remains after the 8-unit insets at top and bottom; the phase-fix
    // block takes up to 124 of it from the bottom, and the meters get the rest.
    const float inner = std::max(h - 16.0f, 0.0f);
    const float bottomBlock = std::min(inner, (float)MeterPanelLayout::kPhaseFixBlockHeight);
    const float meters = inner - bottomBlock;
    juce::Rectangle<float> column(8.0f, 8.0f, std::max(w - 16.0f, 0.0f), meters);

    auto phase = column.removeFromBottom(std::min(column.getHeight(), MeterPanelLayout::kPhaseChangeHeight));
    auto correlation = column.removeFromBottom(std::min(column.getHeight(), MeterPanelLayout::kCorrelationHeight));
    // 0.46 of 60 % of the meter height, which is 27.6 %: with the meters at 300 the true-peak
    // block is 82.8 high, if the column still holds that much.
    auto truePeak = column.removeFromBottom(std::min(column.getHeight(), 0.46f * (meters - 0.4f * meters)));
    l.loudness = column.reduced(2.0f);
    // The two bars, top to the correlation block: a press there resets them.
    l.resetArea = juce::Rectangle<float>(column.getX(), column.getY(), column.getWidth(),
                                         column.getHeight() + truePeak.getHeight())
                      .toNearestIntEdges();

    l.clipLightRow = truePeak.removeFromTop(std::min(truePeak.getHeight(), 12.0f)).reduced(2.0f, 0.0f);
    l.clipLight = juce::Rectangle<float>(8.0f, 8.0f).withCentre(l.clipLightRow.getCentre());
    l.truePeakBar = truePeak.withTrimmedBottom(std::min(truePeak.getHeight(), 2.0f)).reduced(2.0f, 0.0f);

    l.correlation = correlation.reduced(2.0f);
    auto rows = l.correlation;
    l.correlationLabel = takeTop(rows, 15.0f);
    l.correlationTrack = takeTop(rows, 16.0f);
    l.correlationValue = takeTop(rows, 14.0f);
    auto warningRow = takeTop(rows, 22.0f);
    // The warning cell sits 2 units in from the left and is at most 34 wide; the polarity buttons
    // are placed to its right.
    l.polarityWarning = {warningRow.getX() + 2.0f, warningRow.getY(), std::min(warningRow.getWidth() - 4.0f, 34.0f),
                         warningRow.getHeight()};

    l.phaseChange = phase.reduced(2.0f, 1.0f);
    rows = l.phaseChange;
    l.phaseChangeLabel = takeTop(rows, 12.0f);
    auto lightRow = takeTop(rows, 20.0f);
    const auto lightCell = lightRow.removeFromLeft(0.42f * lightRow.getWidth());
    l.phaseChangeLight = juce::Rectangle<float>(11.0f, 11.0f).withCentre(lightCell.getCentre());
    l.phaseChangeValue = lightRow;

    l.phaseFixTop = 8.0f + meters;
    l.phaseFixBox = {12.0f, l.phaseFixTop + 4.0f, std::max(w - 24.0f, 0.0f), std::max(bottomBlock - 8.0f, 0.0f)};
    // The title row is the top of the box's content, above the PHASE FIX button.
    l.phaseFixTitle = l.phaseFixBox.withHeight(std::min(l.phaseFixBox.getHeight(), 15.0f));
    const auto lightCellAtRight = l.phaseFixTitle.withTrimmedRight(2.0f).removeFromRight(
        std::min(l.phaseFixTitle.getWidth(), 16.0f));
    l.phaseFixLight = juce::Rectangle<float>(7.0f, 7.0f).withCentre(lightCellAtRight.getCentre());
}

void placeControls(MeterPanelLayout& l, int w, int h)
{
    const int ih = std::max(h - 16, 0);
    // Repeats placeBlocks' phase-fix box in integers: a is the block height, bh the box height
    // after its 4-unit insets, t the title row and g the button row below it.
    const int a = std::min(ih, MeterPanelLayout::kPhaseFixBlockHeight);
    const int bh = std::max(a - 8, 0);
    const int t = std::min(bh, 15);
    const int g = std::min(bh - t, 22);
    l.phaseFixButton = {14, 12 + ih - a + t, std::max(w - 28, 0), g};

    int rest = bh - t - g;
    const int gap = std::min(rest, 2);
    rest -= gap;
    const int top = l.phaseFixButton.getBottom() + gap;
    const int modeHeight = std::min(rest, 20);
    // Three equal mode buttons with 4-unit gaps; at the design width of 176, c = (160 - 16) / 3 =
    // 48, so the buttons sit at x 12, 64 and 116.
    const int c = (std::max(w - 16, 8) - 16) / 3;
    for (int k = 0; k < 3; ++k)
        l.modeButtons[(size_t)k] = {12 + k * (c + 4), top + rest - modeHeight, c, modeHeight};

    const int space = rest - modeHeight;
    const int bw = std::max(w - 24, 0);
    const int sliderWidth = std::min(bw, 60);
    // The slider is centred, at most 60 wide, and fills the space above the mode buttons less a
    // 2-unit gap.
    l.amountSlider = {12 + (bw - sliderWidth) / 2, top, sliderWidth, space - std::min(space, 2)};

    // The polarity choices stand in the correlation block's warning row, beside POL?.
    const auto row = l.polarityWarning.toNearestInt();
    const int u = std::max(w - 16, 4);
    const int v = std::min(u, 38);
    // At 176 wide, u = 160, v = 38 and b = (160 - 38 - 8) / 3 = 38, which places the buttons at x
    // 44, 86 and 128.
    const int b = (u - v - 8) / 3;
    for (int k = 0; k < 3; ++k)
        l.polarityButtons[(size_t)k] = {v + 6 + k * (b + 4), row.getY(), b, row.getHeight()};
}
} // namespace

MeterPanelLayout MeterPanelLayout::forSize(int width, int height)
{
    MeterPanelLayout l;
    placeBlocks(l, (float)width, (float)height);
    placeControls(l, width, height);
    return l;
}

juce::String phaseFixAmountText(double amount)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return juce::String((int)std::nearbyint(amount * 100.0)) + "%";
}

double phaseFixAmountFromText(const juce::String& text)
{
    // getDoubleValue reads the leading number and stops at the '%', so "75%" gives 0.75.
    return text.trimStart().getDoubleValue() / 100.0;
}
