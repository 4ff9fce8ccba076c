/*
 * Builds and drives the panel that edits the selected band's parameters and a few global ones
 * (analyser speed and tilt, input and output trim, gain match), and it freezes both analysers. The
 * constructor wires each control so that a user change writes through `edits`. A 33 ms timer reads
 * the raw parameter values back into the controls with `syncing` set, and the callbacks check that
 * flag so the read-back writes nothing. A local Layout derives every rectangle from the panel
 * size, and resized, paint, separators, rule and addMarks each rebuild it, so the drawn lines and
 * the reported marks stay the same. The dynamic toggle shows or hides the four dynamics knobs and
 * lays the panel out again.
 */
#include "gui/panels/BandControlPanel.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/KelvoLookAndFeel.h"
#include "gui/model/ValueFormats.h"
#include "plugin/ParameterTables.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using namespace KelvoColours;

constexpr int kPeriodMs = 33;
// Segment k selects item index k of typeBox, so these texts follow the order of its items.
const char* const kTypeTexts[8]{"BELL", "L-SHF", "H-SHF", "L-CUT", "H-CUT", "NOTCH", "B-PASS", "TILT"};
// A choice box writes the position of the selected text as the parameter value, so the order of
// these texts is the meaning of those values.
const juce::StringArray kSlopeTexts{"6 dB/oct",  "12 dB/oct", "18 dB/oct", "24 dB/oct",
                                    "48 dB/oct", "96 dB/oct", "Brickwall"};
const juce::StringArray kTiltTexts{"Tilt off", "Tilt 3", "Tilt 4.5"};

// Indices into the knob table, in painting order.
enum KnobIndex
{
    // The same order indexes the knobs table, the captions and the tooltips; resized treats every
    // index from knobThreshold on as a dynamics knob.
    knobFreq,
    knobGain,
    knobQ,
    knobAnaSpeed,
    knobInGain,
    knobOutGain,
    knobThreshold,
    knobRatio,
    knobAttack,
    knobRelease
};

/** The strip under a knob kept for its value: 14 units, right at the bottom of the upper row's knobs and
    3 units up from the bottom of the lower row's. */
KnobFace::ValueStrip valueStripOf(int knobIndex)
{
    // The upper row holds indices 0 to 2 (frequency, gain, Q); every other knob sits in the lower
    // row.
    const bool upper = knobIndex == knobFreq || knobIndex == knobGain || knobIndex == knobQ;
    return {14.0f, upper ? 0.0f : 3.0f};
}

juce::NormalisableRange<double> logRange(double start, double end)
{
    // The proportion maps exponentially, with value = start * (end / start)^p, and the second
    // function inverts it. For example, 20 to 20000 at p = 0.5 gives 20 * 1000^0.5, about 632 Hz.
    // The start must be positive for the logarithm.
    return {start, end, [](double s, double e, double p) { return s * std::pow(e / s, p); },
            [](double s, double e, double v) { return std::log(v / s) / std::log(e / s); }};
}

juce::Font plainFont(float height)
{
    return juce::Font(height, juce::Font::plain);
}

juce::Font boldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

void styleCaption(juce::Label& label, const juce::String& text, float height)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(boldFont(height));
    label.setColour(juce::Label::textColourId, textDim);
    label.setJustificationType(juce::Justification::centred);
}

/** The panel's layout for a size, following the design at 1200 x 190 and growing with wider panels. */
struct Layout
{
    juce::Rectangle<int> header, freqCaption, freq, gainCaption, gain, qCaption, q, typeCaption;
    std::array<juce::Rectangle<int>, 8> types;
    juce::Rectangle<int> slopeCaption, slope, modeCaption, channel, solo, bandOff;
    juce::Rectangle<int> dynamic, freeze, tilt, match;
    // Captions and knobs of the lower row: threshold, ratio, attack, release, analyser, input, output.
    std::array<juce::Rectangle<int>, 7> lowerCaptions, lowerKnobs;
    // The upper row's groups (frequency; gain and Q; type; slope and mode; solo and on) are set apart by
    // separators in the middle of the gaps between them, from under the captions to above the lower row.
    std::array<float, 4> separatorX{};
    float separatorTop = 30.0f, separatorBottom = 0.0f;

    Layout(int w, int h)
    {
        header = {10, 2, 240, 14};
        // The content is inset by 12 units at the sides and 8 at the top and bottom; t, at most 8,
        // is the top offset that captionY and rowY add.
        const auto inner = juce::Rectangle<int>(0, 0, w, h).reduced(12, 8);
        const int t = juce::jmin(8, inner.getHeight());
        const int captionY = 8 + t, rowY = 24 + t;
        // Up to 1124 units of usable width, the content stays 1100 wide and centred; above that it
        // is the usable width less 24, capped at 1620. The extra e above 1100 widens the columns.
        // For example, w = 1400 gives cw = 1352, e = 252 and left = 24.
        const int cw = (w - 24) < 1124 ? 1100 : juce::jmin(w - 24, 1644) - 24;
        const int left = 12 + ((w - 24) - cw) / 2;
        const int e = cw - 1100;

        const int h1 = inner.getHeight() - t;
        // u is the height of the upper row. For example, a 190-unit panel gives h1 = 166 and u =
        // min(166, 166 - 176 + 108) = 98, so knobs are 82 tall. A taller panel with h1 = 250 gets
        // u = 172, and gain and Q stop growing at 112.
        const int u = juce::jmin(h1, h1 - juce::jmax(176, juce::jmin(h1, 186)) + 108);
        const int knobH = u - 16, smallKnobH = juce::jmin(u - 16, 112);

        int x = left;
        // Returns the current x and moves x past the width and the gap, so successive calls place
        // columns left to right; x is reset later for the lower row.
        const auto column = [&x](int width, int gap)
        {
            const int start = x;
            x += width + gap;
            return start;
        };
        const int freqW = 150 + (int)(0.18 * e), gainW = 105 + (int)(0.1 * e);
        int cx = column(freqW, 20);
        freqCaption = {cx, captionY, freqW, 14};
        freq = {cx, rowY, freqW, knobH};
        cx = column(gainW, 16);
        gainCaption = {cx, captionY, gainW, 14};
        gain = {cx, rowY, gainW, smallKnobH};
        cx = column(gainW, 26);
        qCaption = {cx, captionY, gainW, 14};
        q = {cx, rowY, gainW, smallKnobH};

        // Each type button and its pitch grow by g, an eighth of 22% of the extra. For example, e
        // = 252 gives g = 6, buttons 66 wide at a 74 pitch, and a column 288 wide.
        const int g = (int)(0.22 * e) / 8;
        const int buttonW = 60 + g, pitch = 68 + g, typeW = 3 * pitch + buttonW;
        cx = column(typeW, 22);
        typeCaption = {cx, captionY, typeW, 14};
        for (int k = 0; k < 8; ++k)
            types[(size_t)k] = {cx + (k % 4) * pitch, k < 4 ? rowY : 64 + t, buttonW, 32};

        const int slopeW = 140 + (int)(0.18 * e);
        cx = column(slopeW, 16);
        slopeCaption = {cx, captionY, slopeW, 14};
        slope = {cx, rowY, slopeW, 28};
        modeCaption = {cx, 58 + t, slopeW, 14};
        channel = {cx, 74 + t, slopeW, 28};

        const int soloW = 140 + (int)(0.22 * e);
        // Solo and band-off take the last upper column directly, so x is not advanced past them.
        solo = {x, rowY, soloW, 30};
        bandOff = {x, 60 + t, soloW, 30};

        const auto between = [](juce::Rectangle<int> a, juce::Rectangle<int> b)
        { return (float)((a.getRight() + b.getX()) / 2); };
        separatorX = {between(freq, gain), between(q, types[0]), between(types[3], slope), between(slope, solo)};

        // Lower row: centred under the content, below the upper row.
        const int rowTop = captionY + u + juce::jmin(8, h1 - u);
        const int r = inner.getBottom() - rowTop;
        // The separators end 4 units above the lower row but never above their top at 30; at equal
        // values separators() returns none.
        separatorBottom = (float)juce::jmax(rowTop - 4, 30);
        const int dynW = 100 + e / 8, dynKnobW = 74 + e / 14, wideKnobW = 96 + e / 10, freezeW = 92 + e / 12,
                  matchW = 74 + e / 12;
        // Ten items in all (the dynamic toggle, four dynamics knobs, three wide knobs, the freeze
        // and tilt column, and match) with nine 12-unit gaps between them, so the row is centred
        // without the gap that column() adds after the last item.
        const int total = dynW + 4 * dynKnobW + 3 * wideKnobW + freezeW + matchW + 9 * 12;
        x = left + cw / 2 - total / 2;
        const auto toggleAt = [&](int width)
        { return juce::Rectangle<int>(column(width, 12), rowTop + (r - 28) / 2, width, 28); };
        const auto knobAt = [&](size_t slot, int width)
        {
            const int kx = column(width, 12);
            lowerCaptions[slot] = {kx, rowTop, width, 12};
            lowerKnobs[slot] = {kx, rowTop + 12, width, r - 12};
        };
        dynamic = toggleAt(dynW);
        for (size_t k = 0; k < 4; ++k)
            knobAt(k, dynKnobW);
        knobAt(4, wideKnobW);
        // Freeze and tilt share one column, stacked, each (r - 6) / 2 tall; r = 60 gives 27 each,
        // at rowTop + 2 and rowTop + 31.
        const int fx = column(freezeW, 12);
        freeze = {fx, rowTop + 2, freezeW, (r - 6) / 2};
        tilt = {fx, rowTop + (r - 6) / 2 + 4, freezeW, (r - 6) / 2};
        knobAt(5, wideKnobW);
        knobAt(6, wideKnobW);
        match = toggleAt(matchW);
    }
};
} // namespace

// Each knobs entry ties a KnobIndex to its slider, caption, value box and parameter key; a true
// flag marks a per-band key, which idFor resolves for the selected band.
BandControlPanel::BandControlPanel(KelvoEQAudioProcessor& p)
    : processor(p),
      edits(p.apvts, p.undoManager), knobs{
                                         {{&freqKnob, &freqLabel, &valueBoxes[0], "freq", true},
                                          {&gainKnob, &gainLabel, &valueBoxes[1], "gain", true},
                                          {&qKnob, &qLabel, &valueBoxes[2], "q", true},
                                          {&anaSpeedKnob, &anaSpeedLabel, &valueBoxes[3], "anaSpeed", false},
                                          {&inGainKnob, &inGainLabel, &valueBoxes[4], "inGain", false},
                                          {&outGainKnob, &outGainLabel, &valueBoxes[5], "outGain", false},
                                          {&dthrKnob, &dthrLabel, &valueBoxes[6], "dthr", true},
                                          {&dratKnob, &dratLabel, &valueBoxes[7], "drat", true},
                                          {&datkKnob, &datkLabel, &valueBoxes[8], "datk", true},
                                          {&drelKnob, &drelLabel, &valueBoxes[9], "drel", true}}}
{
    // Captions, like the tooltips below, are listed in KnobIndex order.
    const char* const captions[numKnobs]{"FREQUENCY", "GAIN",      "Q",     "ANALYZER", "INPUT",
                                         "OUTPUT",    "THRESHOLD", "RATIO", "ATTACK",   "RELEASE"};
    for (int k = 0; k < numKnobs; ++k)
    {
        styleKnob(*knobs[(size_t)k].slider, *knobs[(size_t)k].caption, captions[k]);
        // Each knob keeps a strip under it for its value box; the lower row's stays clear of the
        // window's frame below it.
        const auto strip = valueStripOf(k);
        auto& knobProperties = knobs[(size_t)k].slider->getProperties();
        knobProperties.set(KelvoLookAndFeel::valueStripProperty, strip.height);
        knobProperties.set(KelvoLookAndFeel::valueStripMarginProperty, strip.margin);
    }

    // Frequency and Q use exponential ranges; the other knobs are linear and step by the intervals
    // given.
    freqKnob.setNormalisableRange(logRange(20.0, 20000.0));
    gainKnob.setRange(-30.0, 30.0, 0.01);
    qKnob.setNormalisableRange(logRange(0.1, 30.0));
    anaSpeedKnob.setRange(0.0, 1.0, 0.001);
    inGainKnob.setRange(-24.0, 24.0, 0.1);
    outGainKnob.setRange(-24.0, 24.0, 0.1);
    dthrKnob.setRange(-60.0, 0.0, 0.1);
    dratKnob.setRange(1.0, 20.0, 0.1);
    datkKnob.setRange(0.1, 100.0, 0.1);
    drelKnob.setRange(10.0, 1000.0, 1.0);

    const char* const tooltips[numKnobs]{
        "",
        "",
        "",
        "Spectrum analyser ballistics: left = slow and smooth, right = fast and reactive.",
        "Master input trim before the EQ. Set your gain staging here, then compare fairly with MATCH.",
        "Master output trim after the EQ. Level match across the KELVO plugins here.",
        "Threshold: the band starts pulling down once its own frequency content passes this level.",
        "Ratio: how hard the overshoot is compressed. 2:1 halves it.",
        "Attack: how fast the band reacts when the signal exceeds the threshold.",
        "Release: how fast the band recovers after the signal drops."};
    for (int k = 0; k < numKnobs; ++k)
        knobs[(size_t)k].slider->setTooltip(RotaryKnob::withGestureHint(tooltips[k]));
    // The trims always keep the accent colour, because setSelectedBand recolours only the per-band
    // knobs and the analyser speed knob.
    inGainKnob.getProperties().set("bandColour", (juce::int64)accent.getARGB());
    outGainKnob.getProperties().set("bandColour", (juce::int64)accent.getARGB());

    for (int k = 0; k < numKnobs; ++k)
        wireKnob(k);

    addChildComponent(typeBox); // never shown: the type buttons stand for it
    typeBox.addItemList(kTypeNames, 1);
    // The hidden typeBox holds the type selection. A segment click sets it with a synchronous
    // notification, so this handler relights the segments and writes the type at once; an index of
    // -1 writes nothing.
    typeBox.onChange = [this]
    {
        syncTypeSegments();
        if (!syncing && typeBox.getSelectedItemIndex() >= 0)
            edits.write(idFor("type", true), (float)typeBox.getSelectedItemIndex());
    };
    for (int k = 0; k < 8; ++k)
    {
        auto& segment = typeSegments[(size_t)k];
        segment.setButtonText(kTypeTexts[k]);
        segment.onClick = [this, k] { typeBox.setSelectedItemIndex(k, juce::sendNotificationSync); };
        addAndMakeVisible(segment);
    }

    setUpChoiceBox(slopeBox, kSlopeTexts, "slope", true);
    setUpChoiceBox(channelBox, kBandChannelNames, "chan", true);
    setUpChoiceBox(tiltBox, kTiltTexts, "anaTilt", false);
    tiltBox.setTooltip(
        "Display tilt of the analyser. 4.5 dB/oct makes typical full mixes read roughly flat.");

    setUpToggle(soloButton, "solo", true);
    // Lit while the band is off, as its text says; the parameter it writes still means "on".
    setUpToggle(bandOffButton, "on", true, true);
    setUpToggle(dynamicButton, "dyn", true);
    setUpToggle(matchButton, "autoGain", false);
    dynamicButton.setTooltip(
        "Dynamic EQ: this band's gain moves with the signal. The graph shows the live movement on the node.");
    matchButton.setTooltip("Gain match: automatically level-matches the EQ'd signal to the input loudness so "
                           "A/B and bypass comparisons are fair.");

    freezeButton.setClickingTogglesState(true);
    freezeButton.setTooltip("Freeze both spectrum traces so you can inspect a moment in detail.");
    // The freeze lives in the analysers, not in a parameter; the button starts off with every editor.
    freezeButton.onClick = [this]
    {
        processor.preAnalyzer.setFrozen(freezeButton.getToggleState());
        processor.postAnalyzer.setFrozen(freezeButton.getToggleState());
    };
    addAndMakeVisible(freezeButton);

    styleCaption(typeLabel, "TYPE", 10.0f);
    styleCaption(slopeLabel, "SLOPE", 10.0f);
    styleCaption(modeLabel, "MODE", 10.0f);
    for (auto* caption : {&typeLabel, &slopeLabel, &modeLabel})
        addAndMakeVisible(caption);

    headerLabel.setFont(KelvoLookAndFeel::titleFont(20.0f));
    headerLabel.setJustificationType(juce::Justification::centredLeft);
    headerLabel.setText("BAND 1", juce::dontSendNotification);
    addAndMakeVisible(headerLabel);

    // Selecting band 0 runs timerCallback once, so every control shows the current parameters
    // before the timer starts.
    setSelectedBand(0);
    startTimer(kPeriodMs);
}

BandControlPanel::~BandControlPanel()
{
    // The timer is stopped first so no callback runs while the members it reads are being
    // destroyed.
    stopTimer();
}

juce::String BandControlPanel::idFor(const char* key, bool bandKey) const
{
    return bandKey ? KelvoEQAudioProcessor::bandID(selectedBand, key) : juce::String(key);
}

juce::String BandControlPanel::parameterFor(int knobIndex) const
{
    const auto& knob = knobs[(size_t)knobIndex];
    return idFor(knob.key, knob.bandKey);
}

float BandControlPanel::rawValue(const juce::String& id) const
{
    // An unknown ID reads as 0, which shows a toggle off and selects the first item of a choice
    // box.
    if (auto* value = processor.apvts.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

void BandControlPanel::styleKnob(juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour(juce::Slider::textBoxTextColourId, KelvoColours::text);
    knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    styleCaption(caption, text, 9.5f);
    addAndMakeVisible(knob);
    addAndMakeVisible(caption);
}

void BandControlPanel::wireKnob(int knobIndex)
{
    auto& knob = knobs[(size_t)knobIndex];
    auto& slider = *knob.slider;
    const auto* format = ValueFormats::forParameter(knob.key);
    jassert(format != nullptr);
    slider.textFromValueFunction = format->format;
    // The parse function is captured by value, so the slider does not depend on the format entry
    // after this call.
    slider.valueFromTextFunction = [parse = format->parse](const juce::String& text) { return parse(text); };

    // Drag start and end bracket the edit, and timerCallback checks isDragging between them to
    // leave every knob alone.
    slider.onDragStart = [this, knobIndex] { edits.dragStarted(parameterFor(knobIndex)); };
    slider.onDragEnd = [this] { edits.dragEnded(); };
    // The value text is always refreshed, but the parameter is written only outside a sync pass.
    slider.onValueChange = [this, knobIndex]
    {
        showValueText(knobIndex);
        if (!syncing)
            edits.write(parameterFor(knobIndex), (float)knobs[(size_t)knobIndex].slider->getValue());
        repaint();
    };
    slider.onResetToDefault = [this, knobIndex]
    {
        edits.resetToDefault(parameterFor(knobIndex));
        // Runs a sync at once so the knob and its box show the default without waiting for the
        // timer.
        timerCallback();
    };

    auto& box = *knob.valueBox;
    box.setFont(plainFont(11.0f));
    box.setColour(juce::Label::textColourId, KelvoColours::text);
    box.setJustificationType(juce::Justification::centred);
    // One click types a value, as in the framework's own slider text boxes.
    box.setEditable(true, false, false);
    box.setMouseCursor(juce::MouseCursor::IBeamCursor);
    box.setTooltip("Click to type a value.");
    // showValueText sets the text without notification, so only a user's edit reaches
    // enterValueText.
    box.onTextChange = [this, knobIndex]
    { enterValueText(knobIndex, knobs[(size_t)knobIndex].valueBox->getText()); };
    addAndMakeVisible(box);
}

void BandControlPanel::enterValueText(int knobIndex, const juce::String& text)
{
    const auto& knob = knobs[(size_t)knobIndex];
    // For example, typing 45 on the gain knob is clamped to 30. A parse that yields NaN stays NaN
    // through jlimit, so nothing is written.
    const double typed = knob.slider->getValueFromText(text);
    // A typed value is its own undo step, limited to the knob's range like a drag.
    const double value = juce::jlimit(knob.slider->getMinimum(), knob.slider->getMaximum(), typed);
    if (std::isfinite(value))
        edits.write(parameterFor(knobIndex), (float)value);
    // Whether or not anything was written, the sync puts the knob and its box back to the
    // parameter's value.
    timerCallback();
}

void BandControlPanel::showValueText(int knobIndex)
{
    auto& knob = knobs[(size_t)knobIndex];
    // Skipped while the user is typing, so the timer does not overwrite the text being edited.
    if (!knob.valueBox->isBeingEdited())
        knob.valueBox->setText(knob.slider->getTextFromValue(knob.slider->getValue()),
                               juce::dontSendNotification);
}

void BandControlPanel::setUpChoiceBox(juce::ComboBox& box, const juce::StringArray& items, const char* key,
                                      bool bandKey)
{
    // Item IDs start at 1, but the value written is the 0-based index, and -1 (nothing selected)
    // writes nothing.
    box.addItemList(items, 1);
    box.onChange = [this, &box, key, bandKey]
    {
        if (!syncing && box.getSelectedItemIndex() >= 0)
            edits.write(idFor(key, bandKey), (float)box.getSelectedItemIndex());
    };
    addAndMakeVisible(box);
}

void BandControlPanel::setUpToggle(juce::TextButton& button, const char* key, bool bandKey, bool inverted)
{
    button.setClickingTogglesState(true);
    button.onClick = [this, &button, key, bandKey, inverted]
    {
        if (syncing)
            return;
        // For an inverted toggle, lit writes 0 and unlit writes 1; otherwise lit writes 1.
        edits.write(idFor(key, bandKey), button.getToggleState() != inverted ? 1.0f : 0.0f);
        // The dynamic toggle also lays the panel out again, because resized shows or hides the
        // dynamics knobs by its state.
        if (&button == &dynamicButton)
        {
            resized();
            repaint();
        }
    };
    addAndMakeVisible(button);
}

void BandControlPanel::setSelectedBand(int band)
{
    // Out-of-range bands are clamped, for example 20 becomes kNumBands - 1.
    selectedBand = juce::jlimit(0, kNumBands - 1, band);
    const auto colour = KelvoColours::band(selectedBand);
    headerLabel.setText("BAND " + juce::String(selectedBand + 1), juce::dontSendNotification);
    headerLabel.setColour(juce::Label::textColourId, colour);
    for (auto* knob :
         {&freqKnob, &gainKnob, &qKnob, &anaSpeedKnob, &dthrKnob, &dratKnob, &datkKnob, &drelKnob})
        knob->getProperties().set("bandColour", (juce::int64)colour.getARGB());
    freqKnob.getProperties().set("ledRing", true);
    // Reloads every control from the new band's parameters straight away rather than on the next
    // tick.
    timerCallback();
    repaint();
}

void BandControlPanel::syncTypeSegments()
{
    // With nothing selected (-1), no segment is lit; the lit one is filled with its type colour at
    // alpha 0x4c.
    const int idx = typeBox.getSelectedItemIndex();
    for (int k = 0; k < 8; ++k)
    {
        auto& segment = typeSegments[(size_t)k];
        const bool on = k == idx;
        const auto colour = KelvoColours::typeColour(k);
        segment.setColour(juce::TextButton::buttonColourId,
                          on ? colour.withAlpha((juce::uint8)0x4c) : panelLight);
        segment.setColour(juce::TextButton::textColourOffId, on ? colour : textDim);
        segment.setToggleState(on, juce::dontSendNotification);
    }
}

void BandControlPanel::timerCallback()
{
    // syncing stays true for the whole pass and goes back to its previous value on exit, so the
    // handlers that setValue and setSelectedItemIndex trigger write nothing.
    const juce::ScopedValueSetter<bool> inSync(syncing, true);

    // A knob being dragged would jump back under the pointer; leave all of them until it is let go.
    if (!edits.isDragging())
        for (int k = 0; k < numKnobs; ++k)
            knobs[(size_t)k].slider->setValue(rawValue(parameterFor(k)), juce::dontSendNotification);
    for (int k = 0; k < numKnobs; ++k)
        showValueText(k);

    // Both helpers change a control only when it differs, so an unchanged parameter causes no
    // change or repaint on each tick. The raw value is truncated, so 2.0 selects index 2.
    const auto setToggle = [](juce::Button& button, bool on)
    {
        if (button.getToggleState() != on)
            button.setToggleState(on, juce::dontSendNotification);
    };
    const auto setIndex = [](juce::ComboBox& box, float raw)
    {
        if (box.getSelectedItemIndex() != (int)raw)
            box.setSelectedItemIndex((int)raw, juce::dontSendNotification);
    };
    setToggle(matchButton, rawValue("autoGain") > 0.5f);
    setIndex(tiltBox, rawValue("anaTilt"));
    setIndex(typeBox, rawValue(idFor("type", true)));
    setIndex(slopeBox, rawValue(idFor("slope", true)));
    setIndex(channelBox, rawValue(idFor("chan", true)));
    setToggle(soloButton, rawValue(idFor("solo", true)) > 0.5f);
    // Band-off is lit while the band's "on" value is at most 0.5.
    setToggle(bandOffButton, rawValue(idFor("on", true)) <= 0.5f);

    const bool dynamic = rawValue(idFor("dyn", true)) > 0.5f;
    syncTypeSegments();
    // A dynamic change that comes from outside the panel, such as the host or an undo, also lays
    // the panel out again.
    if (dynamicButton.getToggleState() != dynamic)
    {
        dynamicButton.setToggleState(dynamic, juce::dontSendNotification);
        resized();
        repaint();
    }
}

void BandControlPanel::resized()
{
    const Layout layout(getWidth(), getHeight());
    headerLabel.setBounds(layout.header);
    freqLabel.setBounds(layout.freqCaption);
    freqKnob.setBounds(layout.freq);
    gainLabel.setBounds(layout.gainCaption);
    gainKnob.setBounds(layout.gain);
    qLabel.setBounds(layout.qCaption);
    qKnob.setBounds(layout.q);
    typeLabel.setBounds(layout.typeCaption);
    for (size_t k = 0; k < 8; ++k)
        typeSegments[k].setBounds(layout.types[k]);
    slopeLabel.setBounds(layout.slopeCaption);
    slopeBox.setBounds(layout.slope);
    modeLabel.setBounds(layout.modeCaption);
    channelBox.setBounds(layout.channel);
    soloButton.setBounds(layout.solo);
    bandOffButton.setBounds(layout.bandOff);
    dynamicButton.setBounds(layout.dynamic);
    freezeButton.setBounds(layout.freeze);
    tiltBox.setBounds(layout.tilt);
    matchButton.setBounds(layout.match);

    // Lower-row slots hold threshold, ratio, attack, release, analyser, input, output.
    const int lowerKnobs[7]{knobThreshold, knobRatio,  knobAttack, knobRelease,
                            knobAnaSpeed,  knobInGain, knobOutGain};
    for (size_t slot = 0; slot < 7; ++slot)
    {
        auto& knob = knobs[(size_t)lowerKnobs[slot]];
        knob.caption->setBounds(layout.lowerCaptions[slot]);
        knob.slider->setBounds(layout.lowerKnobs[slot]);
    }

    const bool dynamic = dynamicButton.getToggleState();
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& knob = knobs[(size_t)k];
        // Knobs from threshold on, with their captions and value boxes, are visible only while
        // dynamic is on.
        if (k >= knobThreshold)
        {
            knob.slider->setVisible(dynamic);
            knob.caption->setVisible(dynamic);
            knob.valueBox->setVisible(dynamic);
        }
        // Each value box is placed from its knob's face after the knob's bounds are set, so it
        // follows the knob wherever the layout puts it.
        const auto face = KelvoLookAndFeel::knobFace(*knob.slider, knob.slider->getBounds().toFloat());
        knob.valueBox->setBounds(face.valueBox.toNearestInt());
    }
}

void BandControlPanel::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setGradientFill(juce::ColourGradient(panelLight, w / 2, 0, bgBottom, w / 2, h, false));
    g.fillAll();
    g.setColour(goldHi.withAlpha((juce::uint8)0x0a));
    // A faint gold wash covers the top 40% of the panel.
    g.fillRect(0.0f, 0.0f, w, juce::jmax(0.4f * h, 0.0f));

    if (const auto bay = lowerBay(); !bay.isEmpty())
    {
        // The bay's look reads the parameter rather than the button, so it is right even before
        // the timer syncs the button.
        const bool dynamic = rawValue(idFor("dyn", true)) > 0.5f;
        g.setGradientFill(juce::ColourGradient(
            dynamic ? warm.withAlpha((juce::uint8)0x2e) : panel.darker(0.15f), 0, bay.getY(),
            dynamic ? warm.withAlpha((juce::uint8)0x0a) : slot, 0, bay.getBottom(), false));
        g.fillRoundedRectangle(bay, 4.0f);
        // The freeze button stands across the bay's top edge: the outline stops on either side of it.
        const juce::Graphics::ScopedSaveState keepClip(g);
        g.excludeClipRegion(Layout(getWidth(), getHeight()).freeze);
        g.setColour(dynamic ? warm.withAlpha((juce::uint8)0x8c)
                            : juce::Colours::black.withAlpha((juce::uint8)0x8c));
        g.drawRoundedRectangle(bay.reduced(0.4f), 4.0f, dynamic ? 1.4f : 1.0f);
        g.setColour(goldHi.withAlpha((juce::uint8)0x0f));
        g.drawRoundedRectangle(bay.reduced(1.4f), 3.0f, 0.6f);
    }

    const auto colour = KelvoColours::band(selectedBand);
    if (w > 0)
    {
        g.setColour(goldDeep);
        g.fillRect(0.0f, 0.0f, w, 1.0f);
    }
    g.setColour(colour);
    g.fillRect(0.0f, 0.0f, w, 2.0f);
    // A band-coloured glow fades to transparent from y = 2 to y = 24, under the 2-unit band strip.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha((juce::uint8)0x1f), 0, 2.0f,
                                           juce::Colours::transparentBlack, 0, 24.0f, false));
    g.fillRect(0.0f, 2.0f, w, 22.0f);

    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x14));
    for (const auto& separator : separators())
        g.fillRect(separator);
    // The rule is drawn only when the panel is wider than 32 units.
    if (w - 16.0f > 16.0f)
    {
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x0f));
        for (const auto& part : rule())
            g.fillRect(part);
    }
    // The value under each knob is drawn by its value box.
}

juce::Rectangle<float> BandControlPanel::lowerBay() const
{
    const float w = (float)getWidth(), h = (float)getHeight();
    // A bay exists only when the panel is taller than 168: it spans from y = 138 to 6 units above
    // the bottom, 6 in from each side. For example, h = 190 gives (6, 138, w - 12, 46).
    if (!(h - 138.0f > 30.0f))
        return {};
    return {6.0f, 138.0f, w - 12.0f, h - 144.0f};
}

std::vector<juce::Rectangle<float>> BandControlPanel::separators() const
{
    const Layout layout(getWidth(), getHeight());
    std::vector<juce::Rectangle<float>> lines;
    // No separators when their bottom does not clear their top at 30, that is, on short panels.
    if (layout.separatorBottom > layout.separatorTop)
        for (float x : layout.separatorX)
            lines.push_back({x, layout.separatorTop, 1.0f, layout.separatorBottom - layout.separatorTop});
    return lines;
}

std::vector<juce::Rectangle<float>> BandControlPanel::rule() const
{
    // The freeze button stands across the rule (and the lower bay's top edge), which therefore stops on
    // either side of it, where the button would hide it anyway.
    const auto column = Layout(getWidth(), getHeight()).freeze.toFloat();
    const float w = (float)getWidth();
    // Two 1-unit strips at y = 138, from 16 up to the freeze column's left and from its right to w
    // - 16. Each end is held inside that span, so a part that has nothing to cover has zero width.
    return {juce::Rectangle<float>::leftTopRightBottom(16.0f, 138.0f, juce::jmax(16.0f, column.getX()), 139.0f),
            juce::Rectangle<float>::leftTopRightBottom(juce::jmin(w - 16.0f, column.getRight()), 138.0f, w - 16.0f, 139.0f)};
}

// Reports the same rectangles that paint draws, so the geometry checks see what is on screen.
void BandControlPanel::addMarks(DrawnMarks& marks) const
{
    for (const auto& separator : separators())
        marks.line("band panel separator", separator);
    for (const auto& part : rule())
        marks.line("band panel rule", part);
    if (const auto bay = lowerBay(); !bay.isEmpty())
    {
        const auto edge = bay.reduced(0.4f);
        const auto column = Layout(getWidth(), getHeight()).freeze.toFloat();
        DrawnMarks edges;
        edges.outline("lower bay", edge, 1.4f);
        // The outline's marks taller than 2 units are kept whole; the thinner ones are cut at the
        // freeze column's edges, as paint's clip cuts the drawn outline. The width used is the 1.4
        // units of the dynamic state.
        for (const auto& mark : edges.all())
            if (mark.bounds.getHeight() > 2.0f)
                marks.line(mark.name, mark.bounds);
            else
                for (const auto& part : {mark.bounds.withRight(juce::jmax(mark.bounds.getX(), column.getX())),
                                         mark.bounds.withLeft(juce::jmin(mark.bounds.getRight(), column.getRight()))})
                    marks.line(mark.name, part);
    }
}
