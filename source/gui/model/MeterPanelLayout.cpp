#include "gui/model/MeterPanelLayout.h"

#include <cmath>

namespace
{
void placeBlocks(MeterPanelLayout& l, float w, float h)
{
    const float inner = std::max(h - 16.0f, 0.0f);
    const float bottomBlock = std::min(inner, (float)MeterPanelLayout::kPhaseFixBlockHeight);
    const float meters = inner - bottomBlock;
    juce::Rectangle<float> column(8.0f, 8.0f, std::max(w - 16.0f, 0.0f), meters);

    l.loudness = column.removeFromTop(0.4f * meters).reduced(2.0f);
    auto truePeak = column.removeFromTop(0.46f * (meters - 0.4f * meters)).reduced(2.0f);
    l.clipLightRow = truePeak.removeFromTop(std::min(truePeak.getHeight(), 10.0f));
    l.truePeakBar = truePeak;
    l.correlation = column.removeFromTop(std::min(column.getHeight(), 78.0f)).reduced(2.0f);
    l.phaseChange = column.removeFromTop(std::min(column.getHeight(), 40.0f)).reduced(2.0f);
    l.phaseFixTop = 8.0f + meters;
}

void placeControls(MeterPanelLayout& l, int w, int h)
{
    const int ih = std::max(h - 16, 0);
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
    const int c = (std::max(w - 16, 8) - 16) / 3;
    for (int k = 0; k < 3; ++k)
        l.modeButtons[(size_t)k] = {12 + k * (c + 4), top + rest - modeHeight, c, modeHeight};

    const int space = rest - modeHeight;
    const int bw = std::max(w - 24, 0);
    const int sliderWidth = std::min(bw, 60);
    l.amountSlider = {12 + (bw - sliderWidth) / 2, top, sliderWidth, space - std::min(space, 2)};

    const int r = std::max(ih - MeterPanelLayout::kPhaseFixBlockHeight, 0);
    const int loud = std::min(r, (int)(0.4 * r));
    const int peak = std::min(r - loud, (int)(0.46 * (r - loud)));
    const int q = r - loud - peak;
    const int y = 8 + loud + peak + std::min(q, 45);
    const int height = juce::jlimit(0, 22, std::min(q, 78) - std::min(q, 45));
    const int u = std::max(w - 16, 4);
    const int v = std::min(u, 38);
    const int b = (u - v - 8) / 3;
    for (int k = 0; k < 3; ++k)
        l.polarityButtons[(size_t)k] = {v + 6 + k * (b + 4), y, b, height};

    l.resetArea = {8, 8, std::max(w - 16, 0), std::min(r, (int)(0.72 * r))};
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
    return text.trimStart().getDoubleValue() / 100.0;
}
