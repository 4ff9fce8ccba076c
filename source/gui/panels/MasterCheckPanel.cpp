/*
 * Draws the master check card from a MasterCheckCard that a 100 ms timer feeds with the
 * processor's integrated loudness and true-peak hold. On each tick the card's texts, tones and
 * target rows are folded into one string, and the component repaints only when that string differs
 * from the last one. texts() derives every lettering and status light from MasterCheckCard's
 * layout at the current size. Both paint and addMarks use texts(), so the marks describe the same
 * places that paint draws.
 */
#include "gui/panels/MasterCheckPanel.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/StatusColours.h"
#include "plugin/PluginProcessor.h"

namespace
{
using namespace KelvoColours;

juce::Font bold(float size)
{
    return juce::Font(size, juce::Font::bold);
}

Lettering leftAligned(const juce::String& text, juce::Rectangle<float> area, juce::Font font)
{
    return {text, font, area, juce::Justification::centredLeft, true};
}
} // namespace

MasterCheckPanel::MasterCheckPanel(KelvoEQAudioProcessor& p) : processor(p)
{
    // The timer runs from construction rather than from when the card is shown, so the card
    // already holds current readings when it appears.
    startTimer(timerPeriodMs);
}

MasterCheckPanel::~MasterCheckPanel()
{
    stopTimer();
}

void MasterCheckPanel::timerCallback()
{
    // The card is updated before shownText is taken, so the comparison sees this tick's verdicts.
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
    // Tones are added as integers, so a verdict colour change counts as a change even when every
    // text stays the same.
    juce::String all = card.integratedText() + "|" + card.truePeakText() + "|" + card.headroomText() + "|" +
                       juce::String((int)card.truePeakTone());
    for (const auto& row : card.rows())
        all << "|" << row.name << "|" << row.targetText << "|" << row.verdictText << "|" << (int)row.tone;
    return all;
}

MasterCheckPanel::Texts MasterCheckPanel::texts() const
{
    // The layout follows the component's current width and height, so the text positions move with
    // the size the editor gives the card.
    const auto l = MasterCheckCard::layout((float)getWidth(), (float)getHeight());
    // The rows start empty here and are filled from the card's rows below.
    Texts t{leftAligned("KELVO MASTER CHECK", l.title, bold(14.0f)),
            leftAligned("INTEGRATED", l.integratedLabel, bold(10.0f)),
            leftAligned(card.integratedText(), l.integratedValue, bold(18.0f)),
            leftAligned("TRUE PEAK", l.truePeakLabel, bold(10.0f)),
            leftAligned(card.truePeakText(), l.truePeakValue, bold(18.0f)),
            leftAligned(card.headroomText(), l.headroom, juce::Font(10.0f)),
            {}};
    const auto rows = card.rows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto parts = MasterCheckCard::layoutRow(l.rows[i]);
        // Each light is a 12 by 12 square centred on the light area the row layout gives.
        t.rows[i] = {leftAligned(rows[i].name, parts.name, bold(11.0f)),
                     leftAligned(rows[i].targetText, parts.target, juce::Font(11.0f)),
                     juce::Rectangle<float>(12.0f, 12.0f).withCentre(parts.light.getCentre()),
                     {rows[i].verdictText, bold(10.0f), parts.verdict, juce::Justification::centredRight, true}};
    }
    return t;
}

void MasterCheckPanel::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const juce::Rectangle<float> bounds(0.0f, 0.0f, w, h);
    // The fill is drawn first and the accent border, inset half a unit, is drawn over it.
    g.setColour(juce::Colour(0xf014141f));
    g.fillRoundedRectangle(bounds, 7.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 7.0f, 1.4f);

    const auto t = texts();
    const std::pair<const Lettering*, juce::Colour> readouts[]{
        {&t.title, accent},          {&t.integratedLabel, textDim},
        {&t.integratedValue, text},  {&t.truePeakLabel, textDim},
        {&t.truePeakValue, statusColour(card.truePeakTone())}, {&t.headroom, textDim}};
    for (const auto& [lettering, colour] : readouts)
    {
        g.setColour(colour);
        lettering->draw(g);
    }

    const auto rows = card.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        drawTarget(g, t.rows[i], statusColour(rows[i].tone));
}

void MasterCheckPanel::drawTarget(juce::Graphics& g, const TargetRow& row, juce::Colour colour) const
{
    g.setColour(text);
    row.name.draw(g);
    g.setColour(textDim);
    row.target.draw(g);

    // The glow is the light grown by 3 at alpha 0x4c, painted under the solid light.
    g.setColour(colour.withAlpha((juce::uint8)0x4c));
    g.fillEllipse(row.light.expanded(3.0f));
    g.setColour(colour);
    g.fillEllipse(row.light);

    // The verdict has no colour of its own, so it is drawn in the status colour left set by the
    // light.
    row.verdict.draw(g);
}

void MasterCheckPanel::addMarks(DrawnMarks& marks) const
{
    const auto t = texts();
    for (const auto* lettering : {&t.title, &t.integratedLabel, &t.integratedValue, &t.truePeakLabel, &t.truePeakValue,
                                  &t.headroom})
        marks.text(*lettering);
    for (const auto& row : t.rows)
    {
        marks.text(row.name);
        marks.text(row.target);
        // The dot is grown by 3 to cover the glow that drawTarget paints, not just the light.
        marks.dot(row.name.text + " light", row.light.expanded(3.0f));
        marks.text(row.verdict);
    }
    // The outline matches the border in paint: inset by 0.5 and drawn 1.4 thick.
    marks.outline("master check card", getLocalBounds().toFloat().reduced(0.5f), 1.4f);
}
