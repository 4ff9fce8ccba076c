/*
 * Draws the meter strip: loudness and true-peak bars, a clip light, the correlation bar, the EQ
 * phase change light, and the phase fix block with its button, amount knob, three mode buttons and
 * three polarity buttons. A timer copies the processor's atomic meter readings into the ballistics
 * and re-reads the parameters into the controls. It repaints only when a digest of everything
 * drawn has changed. Each control writes its parameter through ControlEdit and then calls
 * followParameters, so what a control shows always comes from its parameter. resized computes the
 * layout that paint, mouseDown and addMarks all use.
 */
#include "gui/panels/MeterPanel.h"
#include "gui/paint/DeviceLayer.h"
#include "gui/paint/FrameDigest.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/StatusColours.h"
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

constexpr const char* kModeTips[3]{
    "Safe: phase correction fades out below 350 Hz so kick and bass never gain pre-ring.",
    "Balanced: full-band correction with a gentle kernel taper. The default.",
    "Strong: tightest correction kernel for maximum phase accuracy."};

constexpr const char* kPolarityTips[3]{
    "No polarity change.",
    "Invert the LEFT channel's polarity (click-free). Use when the correlation meter sits hard negative.",
    "Invert the RIGHT channel's polarity (click-free). Use when the correlation meter sits hard negative."};
} // namespace

// The order matters: the controls are built, then set from the parameters so they are correct
// before the first tick, and only then does the timer start.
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
    // Pairs with the dragStarted in the amount knob's handler, for a drag still under way when the
    // panel is destroyed.
    edits.dragEnded();
}

void MeterPanel::buildControls()
{
    phaseFixButton.setTooltip("One-click correction of the EQ's own filter phase distortion. The corrected and dry "
                              "paths stay time-aligned, so the amount is a clean A/B.");
    // The click writes the parameter and the timer draws the result, so the button shows the parameter's
    // state, not a state of its own that automation could contradict.
    phaseFixButton.onClick = [this] {
        // The new value is taken from the parameter, not from the button: a raw value of 1 writes
        // 0, and anything at or below 0.5 writes 1.
        if (syncing)
            return;
        edits.write("phaseFix", rawParameter("phaseFix") > 0.5f ? 0.0f : 1.0f);
        // The button is redrawn from the parameter at once, instead of waiting up to a timer
        // period.
        followParameters();
    };
    addAndMakeVisible(phaseFixButton);

    amountSlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 54, 14);
    // The knob takes the parameter's start, end and interval, so it snaps to the same steps the
    // parameter stores. If the parameter is not found, the slider keeps its own range.
    if (auto* amount = processor.apvts.getParameter("phaseFixAmt"))
    {
        const auto& range = amount->getNormalisableRange();
        amountSlider.setRange(range.start, range.end, range.interval);
    }
    amountSlider.textFromValueFunction = [](double v) { return phaseFixAmountText(v); };
    amountSlider.valueFromTextFunction = [](const juce::String& text) { return phaseFixAmountFromText(text); };
    amountSlider.setTooltip(RotaryKnob::withGestureHint(
        "Correction depth in steps of 25%. 100% fully linearises the EQ's own phase rotation."));
    // Every value written between these two calls falls inside one change gesture.
    amountSlider.onDragStart = [this] { edits.dragStarted("phaseFixAmt"); };
    amountSlider.onDragEnd = [this] { edits.dragEnded(); };
    // The syncing check keeps values copied in by followParameters from being written back as
    // edits.
    amountSlider.onValueChange = [this] {
        if (!syncing)
            edits.write("phaseFixAmt", (float)amountSlider.getValue());
    };
    // The knob is moved to the restored default straight away through followParameters.
    amountSlider.onResetToDefault = [this] {
        edits.resetToDefault("phaseFixAmt");
        followParameters();
    };
    addAndMakeVisible(amountSlider);

    for (int k = 0; k < 3; ++k)
    {
        auto& mode = modeButtons[(size_t)k];
        mode.setTooltip(kModeTips[k]);
        // Button k writes its index as the raw value, so the third mode button writes 2.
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
    // Clicks that arrive while the controls are being synced are ignored, so syncing cannot write
    // a parameter.
    if (syncing)
        return;
    edits.write(parameterID, (float)index);
    followParameters();
}

float MeterPanel::rawParameter(const juce::String& id) const
{
    // A parameter that is not found reads as 0: the phase fix reads as off, and the mode and
    // polarity read as their first choice.
    if (auto* value = processor.apvts.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

void MeterPanel::followParameters()
{
    // syncing stays true until this function returns and then goes back to its earlier value, so
    // handlers fired by the setters below return early.
    const juce::ScopedValueSetter<bool> guard(syncing, true);
    auto show = [](juce::Button& button, bool on) {
        // A button is touched only when its state differs, so unchanged buttons are left alone on
        // every tick.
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
    // The raw choice value is truncated to an index: 2.0 lights the third mode button, and no
    // button lights for an index outside 0 to 2.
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
    // Each reading is a single atomic load from the processor's meters.
    MeterReadings readings;
    readings.shortTermLufs = processor.loudnessMeter.shortTerm.load();
    readings.integratedLufs = processor.loudnessMeter.integrated.load();
    readings.truePeakHoldDbtp = processor.truePeakMeter.hold.load();
    readings.outputCorrelation = processor.outputStereoMeter.correlation.load();
    readings.inputCorrelation = processor.inputStereoMeter.correlation.load();
    // The ballistics advance once per tick, so their holds and flashes count timer periods.
    ballistics.tick(readings);
    followParameters();

    // Meters at rest (no audio, holds settled) leave the message thread alone.
    const auto& b = ballistics;
    // The digest also covers the phase warning and the phase fix parameter, because paint draws
    // both, so a change in either still brings a repaint.
    FrameDigest digest;
    digest.add(b.integrated()).add(b.shortTerm()).add(b.truePeak()).add(b.integratedHold()).add(b.truePeakHold());
    digest.add(b.outputCorrelation()).add(b.inputCorrelation()).add(b.correlationChange()).add(b.dropFlashTicks());
    digest.add(processor.antiPhase.phaseWarning.load()).add(rawParameter("phaseFix"));
    // requestedDigest starts empty, so the first tick always repaints.
    if (!requestedDigest || *requestedDigest != digest.value())
    {
        requestedDigest = digest.value();
        repaint();
    }
}

void MeterPanel::mouseDown(const juce::MouseEvent& event)
{
    // Only clicks inside the reset area do anything.
    if (!layout.resetArea.contains(event.getPosition()))
        return;
    // The processor's loudness and true-peak meters are reset along with the local loudness
    // ballistics, and the panel repaints now instead of on the next tick.
    processor.loudnessMeter.reset();
    processor.truePeakMeter.reset();
    ballistics.resetLoudness();
    repaint();
}

void MeterPanel::resized()
{
    // The layout is stored, so paint, mouseDown and addMarks read the same rectangles between
    // resizes.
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
    // A vertical gradient runs from the panel colour at the top to a darker shade at the bottom,
    // with a faint one-unit white line at the left edge.
    g.setGradientFill(juce::ColourGradient(panel, 0.0f, 0.0f, juce::Colour(0xff101019), 0.0f, h, false));
    g.fillAll();
    g.setColour(alphaByte(juce::Colours::white, 0x33));
    g.fillRect(0.0f, 0.0f, 1.0f, h);

    drawVBar(g, loudnessBar());
    drawClipLight(g);
    drawVBar(g, truePeakBar());
    drawCorrelation(g);
    drawPhaseChange(g);
    drawPhaseFixBlock(g);
}

MeterPanel::BarLook MeterPanel::loudnessBar() const
{
    const auto& b = ballistics;
    // The loudness bar shows the integrated value with a scale top of 0, its integrated hold, and
    // the short-term reading as its subtext.
    return {SegmentedBarMeter::layout(layout.loudness, true), "LUFS", b.integrated(), 0.0f, b.integratedHold(),
            b.integratedText(), b.shortTermText()};
}

MeterPanel::BarLook MeterPanel::truePeakBar() const
{
    const auto& b = ballistics;
    // The true-peak bar uses a scale top of 3, which litCount and holdIndex receive, and it has no
    // subtext.
    return {SegmentedBarMeter::layout(layout.truePeakBar, false), "TRUE PK", b.truePeak(), 3.0f, b.truePeakHold(),
            b.truePeakText(), {}};
}

MeterPanel::BarTexts MeterPanel::barTexts(const BarLook& bar)
{
    const auto& parts = bar.parts;
    return {{bar.label, bold(10.5f), parts.label, juce::Justification::centred, true},
            {bar.valueText, bold(19.0f), parts.valueText, juce::Justification::centred, true},
            {bar.subText, plain(10.5f), parts.subText, juce::Justification::centred, true}};
}

void MeterPanel::drawVBar(juce::Graphics& g, const BarLook& bar) const
{
    namespace meter = SegmentedBarMeter;
    const auto texts = barTexts(bar);
    g.setColour(textDim);
    texts.label.draw(g);
    texts.subText.draw(g);
    g.setColour(accent);
    texts.value.draw(g);

    const auto track = bar.parts.track;
    g.setColour(slot);
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(alphaByte(juce::Colours::black, 0xd9));
    g.drawRoundedRectangle(track.reduced(0.5f), 3.0f, 1.6f);
    g.setColour(alphaByte(juce::Colours::black, 0x73));
    g.drawRoundedRectangle(track.reduced(1.8f), 2.5f, 1.0f);

    // Segments below lit are drawn lit, and the segment at holdAt marks the hold when it is not
    // already lit.
    const int lit = meter::litCount(bar.value, bar.top);
    const int holdAt = meter::holdIndex(bar.hold, bar.top);
    for (int i = 0; i < meter::kSegments; ++i)
    {
        const auto segment = meter::segment(track, i);
        const auto colour = meter::segmentColour(i);
        // A lit segment gets a soft halo, grown 1.4 by 0.6 at alpha 0x38, and a top-to-bottom
        // gradient. An unlit segment is nearly transparent at alpha 0x0d unless it holds the peak.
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
        // This one fill serves both branches, using whichever colour or gradient the branch set.
        g.fillRoundedRectangle(segment, 1.0f);
    }

    g.setColour(alphaByte(accentDim, 0x99));
    g.drawRoundedRectangle(track, 3.0f, 1.0f);
}

// The ring's stroke is centred 3 units out and is 2 units thick, so its outer edge lies 3 + 1 = 4
// units beyond the light.
juce::Rectangle<float> MeterPanel::clipLightRing() const
{
    // The ring is 3 units outside the light, drawn 2 units thick.
    return layout.clipLight.expanded(4.0f);
}

void MeterPanel::drawClipLight(juce::Graphics& g) const
{
    const bool clipping = ballistics.isClipping();
    const auto light = layout.clipLight;
    // An idle light stays faintly visible at alpha 0x1f, and only a clipping light gets the ring.
    g.setColour(clipping ? warm : alphaByte(warm, 0x1f));
    g.fillEllipse(light);
    if (clipping)
    {
        g.setColour(alphaByte(warm, 0x66));
        g.drawEllipse(light.expanded(3.0f), 2.0f);
    }
}

MeterPanel::CorrelationTexts MeterPanel::correlationTexts() const
{
    return {{"CORRELATION", bold(10.5f), layout.correlationLabel, juce::Justification::centred, true},
            {ballistics.correlationText(), plain(10.0f), layout.correlationValue, juce::Justification::centred, true},
            {"POL?", bold(10.0f), layout.polarityWarning, juce::Justification::centredLeft, true}};
}

void MeterPanel::drawCorrelation(juce::Graphics& g) const
{
    const auto texts = correlationTexts();
    g.setColour(textDim);
    texts.label.draw(g);

    const auto track = layout.correlationTrack;
    g.setColour(juce::Colour(0xff0a0a12));
    g.fillRoundedRectangle(track, 3.0f);
    // A correlation position p ends the fill p half-widths from the centre: on a 200-unit track,
    // 0.5 ends 50 units right of the centre.
    const float cx = track.getCentreX(), hw = track.getWidth() / 2.0f;

    const float end = cx + MeterBallistics::correlationPosition(ballistics.outputCorrelation()) * hw;
    // min and max let the fill grow left of the centre for negative positions. It is inset 2 units
    // from the track's top and bottom.
    const auto fill = juce::Rectangle<float>::leftTopRightBottom(std::min(cx, end), track.getY() + 2.0f,
                                                                 std::max(cx, end), track.getBottom() - 2.0f);
    g.setColour(statusColour(ballistics.correlationTone()));
    g.fillRoundedRectangle(fill, 2.0f);

    // The input correlation is a 2-unit white marker that reaches 2 units above and below the
    // track, so it shows over the output fill.
    const float marker = cx + MeterBallistics::correlationPosition(ballistics.inputCorrelation()) * hw;
    g.setColour(alphaByte(juce::Colours::white, 0x8c));
    g.fillRect(marker - 1.0f, track.getY() - 2.0f, 2.0f, track.getHeight() + 4.0f);

    // The centre line sits on a whole-unit x through the int cast and is skipped when the track
    // has no height.
    if (track.getHeight() > 0.0f)
    {
        g.setColour(alphaByte(juce::Colours::white, 0x55));
        g.fillRect((float)(int)cx, track.getY(), 1.0f, track.getHeight());
    }

    g.setColour(text);
    texts.value.draw(g);

    // The warning is read straight from the processor. It is also in the timer's digest, so a
    // change in it triggers this repaint.
    const bool warning = processor.antiPhase.phaseWarning.load();
    g.setColour(warning ? warm : alphaByte(textDim, 0x99));
    texts.warning.draw(g);
    if (warning)
    {
        g.setColour(alphaByte(warm, 0x40));
        g.fillRoundedRectangle(layout.polarityWarning.expanded(2.0f), 3.0f);
    }
}

MeterPanel::PhaseChangeTexts MeterPanel::phaseChangeTexts() const
{
    return {{juce::String("EQ PHASE ") + juce::String::charToString((juce::juce_wchar)0x0394), bold(10.0f),
             layout.phaseChangeLabel, juce::Justification::centred, true},
            {ballistics.correlationChangeText(), bold(12.0f), layout.phaseChangeValue, juce::Justification::centredLeft,
             true}};
}

juce::Rectangle<float> MeterPanel::phaseChangeGlow(bool flashing) const
{
    // The glow reaches 5 units while the light is flashing and 3 otherwise.
    return layout.phaseChangeLight.expanded(flashing ? 5.0f : 3.0f);
}

void MeterPanel::drawPhaseChange(juce::Graphics& g) const
{
    const auto texts = phaseChangeTexts();
    g.setColour(textDim);
    texts.label.draw(g);

    const bool flashing = ballistics.isDropFlashing();
    const auto colour = statusColour(ballistics.correlationChangeTone());
    const auto light = layout.phaseChangeLight;
    // The glow is stronger while flashing (0x80 against 0x47). The small white ellipse at the
    // light's upper left is drawn last, on top of the solid light.
    g.setColour(alphaByte(colour, flashing ? 0x80 : 0x47));
    g.fillEllipse(phaseChangeGlow(flashing));
    g.setColour(colour);
    g.fillEllipse(light);
    g.setColour(alphaByte(juce::Colours::white, 0x59));
    g.fillEllipse(light.getX() + 2.5f, light.getY() + 2.0f, 3.5f, 2.5f);

    g.setColour(text);
    texts.value.draw(g);
}

Lettering MeterPanel::phaseFixTitle() const
{
    return {"PHASE FIX", bold(9.0f), layout.phaseFixTitle, juce::Justification::centred, true};
}

juce::Rectangle<float> MeterPanel::phaseFixLightGlow(bool on) const
{
    // The glow reaches 3 units when the fix is on and 1.5 when it is off.
    return layout.phaseFixLight.expanded(on ? 3.0f : 1.5f);
}

void MeterPanel::drawPhaseFixBlock(juce::Graphics& g) const
{
    const float w = (float)getWidth();
    const float top = layout.phaseFixTop;
    // The same 0.5 threshold as the button's decides whether the block is drawn as on.
    const bool on = rawParameter("phaseFix") > 0.5f;

    g.setColour(alphaByte(accentDim, 0x80));
    g.drawLine(12.0f, top, w - 12.0f, top, 1.0f);

    const auto box = layout.phaseFixBox;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0c0c0b), 0.0f, box.getY(), juce::Colour(0xff060605), 0.0f,
                                           box.getBottom(), false));
    g.fillRoundedRectangle(box, 5.0f);
    if (on)
    {
        // Three strokes make the halo: 3 units out at alpha 0x26, 2 out at 0x1a, and 1 out at
        // 0x0d.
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

    g.setColour(on ? accent : textDim);
    phaseFixTitle().draw(g);

    // The alphas here are decimal: 115 for the lit glow and 51 for the unlit one.
    g.setColour(on ? alphaByte(good, 115) : alphaByte(textDim, 51));
    g.fillEllipse(phaseFixLightGlow(on));
    g.setColour(on ? good : alphaByte(textDim, 0x80));
    g.fillEllipse(layout.phaseFixLight);
}

void MeterPanel::addMarks(DrawnMarks& marks) const
{
    // Each bar's three texts and its track outline are taken from the same BarLook that paint
    // draws.
    for (const auto& bar : {loudnessBar(), truePeakBar()})
    {
        const auto texts = barTexts(bar);
        for (const auto* lettering : {&texts.label, &texts.value, &texts.subText})
            marks.text(*lettering);
        marks.outline(bar.label + " track", bar.parts.track, 1.6f);
    }
    // Where the lights reach at their brightest: the clip ring, the flash's glow, the lit status glow.
    marks.dot("clip light", clipLightRing());

    const auto correlation = correlationTexts();
    for (const auto* lettering : {&correlation.label, &correlation.value, &correlation.warning})
        marks.text(*lettering);
    marks.outline("correlation track", layout.correlationTrack, 1.0f);

    const auto phase = phaseChangeTexts();
    marks.text(phase.label);
    marks.text(phase.value);
    marks.dot("phase change light", phaseChangeGlow(true));

    // The separator is drawn from x 12 to w - 12 with a thickness of 1, centred on phaseFixTop.
    // That gives a rectangle at x 12 and y top - 0.5, with width w - 24 and height 1.
    marks.line("phase fix separator", {12.0f, layout.phaseFixTop - 0.5f, (float)getWidth() - 24.0f, 1.0f});
    marks.outline("phase fix box", layout.phaseFixBox, 1.0f);
    marks.text(phaseFixTitle());
    marks.dot("phase fix light", phaseFixLightGlow(true));
}
