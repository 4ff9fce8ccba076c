#include "gui/MeterPanel.h"
#include "gui/DeviceLayer.h"
#include "gui/FrameDigest.h"
#include "gui/KelvoColours.h"
#include "gui/StatusColours.h"
#include "gui/model/SegmentedBarMeter.h"
#include "plugin/PluginProcessor.h"

namespace
{
using namespace KelvoColours;

juce::Colour alphaByte(juce::Colour c, int alpha)
{
    return c.withAlpha((juce::uint8)alpha);
}

juce::Font bold(float size)
{
    return juce::Font(size, juce::Font::bold);
}

juce::Font plain(float size)
{
    return juce::Font(size, juce::Font::plain);
}

void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Font font,
              juce::Colour colour, juce::Justification justification = juce::Justification::centred)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, area, justification, true);
}

juce::Rectangle<float> takeTop(juce::Rectangle<float>& area, float amount)
{
    return area.removeFromTop(std::min(area.getHeight(), amount));
}

constexpr const char* kModeTips[3]{
    "Safe: phase correction fades out below 350 Hz so kick and bass never gain pre-ring.",
    "Balanced: full-band correction with a gentle kernel taper. The default.",
    "Strong: tightest correction kernel for maximum phase accuracy."};

constexpr const char* kPolarityTips[3]{
    "No polarity change.",
    "Invert the LEFT channel's polarity (click-free). Use when the correlation meter sits hard negative.",
    "Invert the RIGHT channel's polarity (click-free). Use when the correlation meter sits hard negative."};
} // namespace

MeterPanel::MeterPanel(KelvoEQAudioProcessor& p) : processor(p), edits(p.apvts, p.undoManager)
{
    setOpaque(true);
    buildControls();
    followParameters();
    startTimer(timerPeriodMs);
}

MeterPanel::~MeterPanel()
{
    stopTimer();
    edits.dragEnded();
}

void MeterPanel::buildControls()
{
    phaseFixButton.setTooltip("One-click correction of the EQ's own filter phase distortion. The corrected and dry "
                              "paths stay time-aligned, so the amount is a clean A/B.");
    // The click writes the parameter and the timer draws the result, so the button shows the parameter's
    // state, not a state of its own that automation could contradict.
    phaseFixButton.onClick = [this] {
        if (syncing)
            return;
        edits.write("phaseFix", rawParameter("phaseFix") > 0.5f ? 0.0f : 1.0f);
        followParameters();
    };
    addAndMakeVisible(phaseFixButton);

    amountSlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 54, 14);
    if (auto* amount = processor.apvts.getParameter("phaseFixAmt"))
    {
        const auto& range = amount->getNormalisableRange();
        amountSlider.setRange(range.start, range.end, range.interval);
    }
    amountSlider.textFromValueFunction = [](double v) { return phaseFixAmountText(v); };
    amountSlider.valueFromTextFunction = [](const juce::String& text) { return phaseFixAmountFromText(text); };
    amountSlider.setTooltip(RotaryKnob::withGestureHint(
        "Correction depth in steps of 25%. 100% fully linearises the EQ's own phase rotation."));
    amountSlider.onDragStart = [this] { edits.dragStarted("phaseFixAmt"); };
    amountSlider.onDragEnd = [this] { edits.dragEnded(); };
    amountSlider.onValueChange = [this] {
        if (!syncing)
            edits.write("phaseFixAmt", (float)amountSlider.getValue());
    };
    amountSlider.onResetToDefault = [this] {
        edits.resetToDefault("phaseFixAmt");
        followParameters();
    };
    addAndMakeVisible(amountSlider);

    for (int k = 0; k < 3; ++k)
    {
        auto& mode = modeButtons[(size_t)k];
        mode.setTooltip(kModeTips[k]);
        mode.onClick = [this, k] { writeChoice("pfMode", k); };
        addAndMakeVisible(mode);
    }
    for (int k = 0; k < 3; ++k)
    {
        auto& polarity = polarityButtons[(size_t)k];
        polarity.setTooltip(kPolarityTips[k]);
        polarity.onClick = [this, k] { writeChoice("polFlip", k); };
        addAndMakeVisible(polarity);
    }

    // The panel repaints with the meters on every frame; its controls change only when they are used or
    // follow automation, so each is copied from its own drawing meanwhile.
    for (auto* control : getChildren())
        control->setCachedComponentImage(new DevicePixelCache(*control));
}

void MeterPanel::writeChoice(const juce::String& parameterID, int index)
{
    if (syncing)
        return;
    edits.write(parameterID, (float)index);
    followParameters();
}

float MeterPanel::rawParameter(const juce::String& id) const
{
    if (auto* value = processor.apvts.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

void MeterPanel::followParameters()
{
    const juce::ScopedValueSetter<bool> guard(syncing, true);
    auto show = [](juce::Button& button, bool on) {
        if (button.getToggleState() != on)
            button.setToggleState(on, juce::dontSendNotification);
    };
    show(phaseFixButton, rawParameter("phaseFix") > 0.5f);
    // A knob being dragged is left where the pointer holds it.
    if (!edits.isDragging())
    {
        const double amount = rawParameter("phaseFixAmt");
        if (amountSlider.getValue() != amount)
            amountSlider.setValue(amount, juce::dontSendNotification);
    }
    const int mode = (int)rawParameter("pfMode");
    const int polarity = (int)rawParameter("polFlip");
    for (int k = 0; k < 3; ++k)
    {
        show(modeButtons[(size_t)k], mode == k);
        show(polarityButtons[(size_t)k], polarity == k);
    }
}

void MeterPanel::timerCallback()
{
    MeterReadings readings;
    readings.shortTermLufs = processor.loudnessMeter.shortTerm.load();
    readings.integratedLufs = processor.loudnessMeter.integrated.load();
    readings.truePeakHoldDbtp = processor.truePeakMeter.hold.load();
    readings.outputCorrelation = processor.outputStereoMeter.correlation.load();
    readings.inputCorrelation = processor.inputStereoMeter.correlation.load();
    ballistics.tick(readings);
    followParameters();

    // Meters at rest (no audio, holds settled) leave the message thread alone.
    const auto& b = ballistics;
    FrameDigest digest;
    digest.add(b.integrated()).add(b.shortTerm()).add(b.truePeak()).add(b.integratedHold()).add(b.truePeakHold());
    digest.add(b.outputCorrelation()).add(b.inputCorrelation()).add(b.correlationChange()).add(b.dropFlashTicks());
    digest.add(processor.antiPhase.phaseWarning.load()).add(rawParameter("phaseFix"));
    if (!requestedDigest || *requestedDigest != digest.value())
    {
        requestedDigest = digest.value();
        repaint();
    }
}

void MeterPanel::mouseDown(const juce::MouseEvent& event)
{
    if (!layout.resetArea.contains(event.getPosition()))
        return;
    processor.loudnessMeter.reset();
    processor.truePeakMeter.reset();
    ballistics.resetLoudness();
    repaint();
}

void MeterPanel::resized()
{
    layout = MeterPanelLayout::forSize(getWidth(), getHeight());
    phaseFixButton.setBounds(layout.phaseFixButton);
    amountSlider.setBounds(layout.amountSlider);
    for (size_t k = 0; k < 3; ++k)
    {
        modeButtons[k].setBounds(layout.modeButtons[k]);
        polarityButtons[k].setBounds(layout.polarityButtons[k]);
    }
}

void MeterPanel::paint(juce::Graphics& g)
{
    const float h = (float)getHeight();
    g.setGradientFill(juce::ColourGradient(panel, 0.0f, 0.0f, juce::Colour(0xff101019), 0.0f, h, false));
    g.fillAll();
    g.setColour(alphaByte(juce::Colours::white, 0x33));
    g.fillRect(0.0f, 0.0f, 1.0f, h);

    const auto& b = ballistics;
    drawVBar(g, layout.loudness, "LUFS", b.integrated(), 0.0f, b.integratedHold(), b.integratedText(),
             b.shortTermText());
    drawClipLight(g, layout.clipLightRow);
    drawVBar(g, layout.truePeakBar, "TRUE PK", b.truePeak(), 3.0f, b.truePeakHold(), b.truePeakText(), {});
    drawCorrelation(g, layout.correlation);
    drawPhaseChange(g, layout.phaseChange);
    drawPhaseFixBlock(g);
}

void MeterPanel::drawVBar(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, float value,
                          float top, float hold, const juce::String& valueText, const juce::String& subText) const
{
    namespace bar = SegmentedBarMeter;
    const auto parts = bar::layout(area, subText.isNotEmpty());
    drawText(g, label, parts.label, bold(10.5f), textDim);
    if (subText.isNotEmpty())
        drawText(g, subText, parts.subText, plain(10.5f), textDim);
    drawText(g, valueText, parts.valueText, bold(19.0f), accent);

    const auto track = parts.track;
    g.setColour(slot);
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(alphaByte(juce::Colours::black, 0xd9));
    g.drawRoundedRectangle(track.reduced(0.5f), 3.0f, 1.6f);
    g.setColour(alphaByte(juce::Colours::black, 0x73));
    g.drawRoundedRectangle(track.reduced(1.8f), 2.5f, 1.0f);

    const int lit = bar::litCount(value, top);
    const int holdAt = bar::holdIndex(hold, top);
    for (int i = 0; i < bar::kSegments; ++i)
    {
        const auto segment = bar::segment(track, i);
        const auto colour = bar::segmentColour(i);
        if (i < lit)
        {
            g.setColour(alphaByte(colour, 0x38));
            g.fillRoundedRectangle(segment.expanded(1.4f, 0.6f), 1.4f);
            g.setGradientFill(juce::ColourGradient(colour.brighter(0.45f), 0.0f, segment.getY(), colour.darker(0.1f),
                                                   0.0f, segment.getBottom(), false));
        }
        else
        {
            g.setColour(i == holdAt ? colour.brighter(0.5f) : alphaByte(colour, 0x0d));
        }
        g.fillRoundedRectangle(segment, 1.0f);
    }

    g.setColour(alphaByte(accentDim, 0x99));
    g.drawRoundedRectangle(track, 3.0f, 1.0f);
}

void MeterPanel::drawClipLight(juce::Graphics& g, juce::Rectangle<float> row) const
{
    const bool clipping = ballistics.isClipping();
    const auto light = juce::Rectangle<float>(8.0f, 8.0f).withCentre(row.getCentre());
    g.setColour(clipping ? warm : alphaByte(warm, 0x1f));
    g.fillEllipse(light);
    if (clipping)
    {
        g.setColour(alphaByte(warm, 0x66));
        g.drawEllipse(light.expanded(3.0f), 2.0f);
    }
}

void MeterPanel::drawCorrelation(juce::Graphics& g, juce::Rectangle<float> area) const
{
    drawText(g, "CORRELATION", takeTop(area, 15.0f), bold(10.5f), textDim);

    const auto track = takeTop(area, 16.0f);
    g.setColour(juce::Colour(0xff0a0a12));
    g.fillRoundedRectangle(track, 3.0f);
    const float cx = track.getCentreX(), hw = track.getWidth() / 2.0f;

    const float end = cx + MeterBallistics::correlationPosition(ballistics.outputCorrelation()) * hw;
    const auto fill = juce::Rectangle<float>::leftTopRightBottom(std::min(cx, end), track.getY() + 2.0f,
                                                                 std::max(cx, end), track.getBottom() - 2.0f);
    g.setColour(statusColour(ballistics.correlationTone()));
    g.fillRoundedRectangle(fill, 2.0f);

    const float marker = cx + MeterBallistics::correlationPosition(ballistics.inputCorrelation()) * hw;
    g.setColour(alphaByte(juce::Colours::white, 0x8c));
    g.fillRect(marker - 1.0f, track.getY() - 2.0f, 2.0f, track.getHeight() + 4.0f);

    if (track.getHeight() > 0.0f)
    {
        g.setColour(alphaByte(juce::Colours::white, 0x55));
        g.fillRect((float)(int)cx, track.getY(), 1.0f, track.getHeight());
    }

    drawText(g, ballistics.correlationText(), takeTop(area, 14.0f), plain(10.0f), text);

    const bool warning = processor.antiPhase.phaseWarning.load();
    const juce::Rectangle<float> pol(area.getX() + 2.0f, area.getY(), std::min(area.getWidth() - 4.0f, 34.0f),
                                     std::min(area.getHeight(), 22.0f));
    drawText(g, "POL?", pol, bold(10.0f), warning ? warm : alphaByte(textDim, 0x99),
             juce::Justification::centredLeft);
    if (warning)
    {
        g.setColour(alphaByte(warm, 0x40));
        g.fillRoundedRectangle(pol.expanded(2.0f), 3.0f);
    }
}

void MeterPanel::drawPhaseChange(juce::Graphics& g, juce::Rectangle<float> area) const
{
    drawText(g, juce::String("EQ PHASE ") + juce::String::charToString((juce::juce_wchar)0x0394), takeTop(area, 14.0f),
             bold(10.0f), textDim);

    auto row = takeTop(area, 20.0f);
    const auto lightCell = row.removeFromLeft(0.42f * row.getWidth());
    const bool flashing = ballistics.isDropFlashing();
    const auto colour = statusColour(ballistics.correlationChangeTone());
    const auto light = juce::Rectangle<float>(11.0f, 11.0f).withCentre(lightCell.getCentre());
    g.setColour(alphaByte(colour, flashing ? 0x80 : 0x47));
    g.fillEllipse(light.expanded(flashing ? 5.0f : 3.0f));
    g.setColour(colour);
    g.fillEllipse(light);
    g.setColour(alphaByte(juce::Colours::white, 0x59));
    g.fillEllipse(light.getX() + 2.5f, light.getY() + 2.0f, 3.5f, 2.5f);

    drawText(g, ballistics.correlationChangeText(), row, bold(12.0f), text, juce::Justification::centredLeft);
}

void MeterPanel::drawPhaseFixBlock(juce::Graphics& g) const
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const float a = std::min(std::max(h - 16.0f, 0.0f), (float)MeterPanelLayout::kPhaseFixBlockHeight);
    const float top = layout.phaseFixTop;
    const bool on = rawParameter("phaseFix") > 0.5f;

    g.setColour(alphaByte(accentDim, 0x80));
    g.drawLine(12.0f, top, w - 12.0f, top, 1.0f);

    const juce::Rectangle<float> box(12.0f, top + 4.0f, std::max(w - 24.0f, 0.0f), std::max(a - 8.0f, 0.0f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0c0c0b), 0.0f, box.getY(), juce::Colour(0xff060605), 0.0f,
                                           box.getBottom(), false));
    g.fillRoundedRectangle(box, 5.0f);
    if (on)
    {
        const int glowAlpha[3]{0x26, 0x1a, 0x0d};
        for (int i = 0; i < 3; ++i)
        {
            const float grow = (float)(3 - i);
            g.setColour(alphaByte(accent, glowAlpha[i]));
            g.drawRoundedRectangle(box.expanded(grow), 5.0f + grow, 1.6f);
        }
    }
    g.setColour(alphaByte(on ? accent : accentDim, 0xb2));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);

    auto title = juce::Rectangle<float>(8.0f, top, std::max(w - 16.0f, 0.0f), a).removeFromTop(std::min(a, 15.0f));
    drawText(g, "PHASE FIX", title, bold(9.0f), on ? accent : textDim);

    const auto cell = title.removeFromRight(std::min(title.getWidth(), 16.0f));
    const auto light = juce::Rectangle<float>(7.0f, 7.0f).withCentre(cell.getCentre());
    g.setColour(on ? alphaByte(good, 115) : alphaByte(textDim, 51));
    g.fillEllipse(light.expanded(on ? 3.0f : 1.5f));
    g.setColour(on ? good : alphaByte(textDim, 0x80));
    g.fillEllipse(light);
}
