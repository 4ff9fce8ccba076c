#include "gui/MasterCheckPanel.h"
#include "gui/KelvoColours.h"
#include "gui/StatusColours.h"
#include "plugin/PluginProcessor.h"

namespace
{
using namespace KelvoColours;

void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Font font,
              juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, area, justification, true);
}

juce::Font bold(float size)
{
    return juce::Font(size, juce::Font::bold);
}
} // namespace

MasterCheckPanel::MasterCheckPanel(KelvoEQAudioProcessor& p) : processor(p)
{
    startTimer(timerPeriodMs);
}

MasterCheckPanel::~MasterCheckPanel()
{
    stopTimer();
}

void MasterCheckPanel::timerCallback()
{
    card.update(processor.loudnessMeter.integrated.load(), processor.truePeakMeter.hold.load());
    auto now = shownText();
    if (now != shown)
    {
        shown = std::move(now);
        repaint();
    }
}

juce::String MasterCheckPanel::shownText() const
{
    juce::String all = card.integratedText() + "|" + card.truePeakText() + "|" + card.headroomText() + "|" +
                       juce::String((int)card.truePeakTone());
    for (const auto& row : card.rows())
        all << "|" << row.name << "|" << row.targetText << "|" << row.verdictText << "|" << (int)row.tone;
    return all;
}

void MasterCheckPanel::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const juce::Rectangle<float> bounds(0.0f, 0.0f, w, h);
    g.setColour(juce::Colour(0xf014141f));
    g.fillRoundedRectangle(bounds, 7.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 7.0f, 1.4f);

    const auto l = MasterCheckCard::layout(w, h);
    drawText(g, "KELVO MASTER CHECK", l.title, bold(14.0f), accent);
    drawText(g, "INTEGRATED", l.integratedLabel, bold(10.0f), textDim);
    drawText(g, card.integratedText(), l.integratedValue, bold(18.0f), text);
    drawText(g, "TRUE PEAK", l.truePeakLabel, bold(10.0f), textDim);
    drawText(g, card.truePeakText(), l.truePeakValue, bold(18.0f), statusColour(card.truePeakTone()));
    drawText(g, card.headroomText(), l.headroom, juce::Font(10.0f), textDim);

    const auto rows = card.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        drawTarget(g, l.rows[i], rows[i]);
}

void MasterCheckPanel::drawTarget(juce::Graphics& g, juce::Rectangle<float> row, const MasterCheckCard::Row& target) const
{
    const auto parts = MasterCheckCard::layoutRow(row);
    const auto colour = statusColour(target.tone);
    drawText(g, target.name, parts.name, bold(11.0f), text);
    drawText(g, target.targetText, parts.target, juce::Font(11.0f), textDim);

    const auto light = juce::Rectangle<float>(12.0f, 12.0f).withCentre(parts.light.getCentre());
    g.setColour(colour.withAlpha((juce::uint8)0x4c));
    g.fillEllipse(light.expanded(3.0f));
    g.setColour(colour);
    g.fillEllipse(light);

    drawText(g, target.verdictText, parts.verdict, bold(10.0f), colour, juce::Justification::centredRight);
}
