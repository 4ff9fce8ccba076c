#include "gui/graph/EQGraphComponent.h"
#include "gui/graph/CurvePath.h"
#include "gui/paint/DeviceLayer.h"
#include "gui/paint/FrameDigest.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/StatusColours.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using namespace KelvoColours;


juce::PathStrokeType curveStroke(float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// Display tilt of the analyser traces in dB per octave, by the "anaTilt" choice.
constexpr float kTilts[3]{0.0f, 3.0f, 4.5f};

// Channel tints for bands that process one channel only, indexed by channel mode (0, stereo, keeps the
// band's own colour).
constexpr juce::uint32 kChannelTints[5]{0, 0xff60ff90, 0xffff6080, 0xff5fe6ff, 0xffff8fd8};

juce::Colour alphaByte(juce::Colour c, int alpha)
{
    return c.withAlpha((juce::uint8)alpha);
}

juce::Path sampledCurve(const GraphGeometry& geo, int step, const std::function<float(float hz)>& levelAt)
{
    CurvePath path;
    const int columns = (int)geo.pw;
    for (int i = 0; i <= columns; i += step)
    {
        const float x = geo.left + (float)i;
        path.add({x, geo.yForDb(levelAt(geo.freqForX(x)))});
    }
    return path.finish();
}

// The curve through one level per pixel column of the plot, as sampledCurve() with a step of 1 draws it.
juce::Path columnCurve(const GraphGeometry& geo, const std::vector<double>& magnitudes)
{
    CurvePath path;
    for (size_t i = 0; i < magnitudes.size(); ++i)
        path.add({geo.left + (float)i, geo.yForDb(GraphGeometry::levelOfMagnitude(magnitudes[i]))});
    return path.finish();
}

bool sameCoefficients(const SharedCascade::Snapshot& a, const SharedCascade::Snapshot& b) noexcept
{
    if (a.sampleRate != b.sampleRate || a.numSections != b.numSections)
        return false;
    for (int i = 0; i < juce::jmin(a.numSections, SharedCascade::maxSections); ++i)
    {
        const auto& x = a.sections[(size_t)i];
        const auto& y = b.sections[(size_t)i];
        if (x.b0 != y.b0 || x.b1 != y.b1 || x.b2 != y.b2 || x.a1 != y.a1 || x.a2 != y.a2)
            return false;
    }
    return true;
}

// A dynamic band's detection zone: the band's bandwidth around its frequency, within the plot.
std::pair<float, float> zoneEdges(const GraphGeometry& geo, float f0, float q)
{
    const float octaves = 2.0f * std::asinh(1.0f / (2.0f * q)) / std::log(2.0f);
    return {juce::jmax(geo.xForFreq(juce::jmax(f0 * std::exp2(-octaves / 2.0f), 20.0f)), geo.left),
            juce::jmin(geo.xForFreq(juce::jmin(f0 * std::exp2(octaves / 2.0f), 20000.0f)), geo.right)};
}

// A Gaussian bump in octaves around f0: the shape that stands in for a band's current curve.
float bump(float hz, float f0, float gainDb, float q)
{
    const float o = std::log2(juce::jmax(hz, 1.0e-6f) / juce::jmax(f0, 1.0e-6f));
    return gainDb * std::exp(-2.77f * o * o * q * q);
}
} // namespace

EQGraphComponent::EQGraphComponent(KelvoEQAudioProcessor& p)
    : processor(p), shownBands(p), spectrum(p.preAnalyzer, p.postAnalyzer),
      interaction(p.apvts, p.undoManager, [this] { return currentNodes(); })
{
    setOpaque(true);
    setWantsKeyboardFocus(true);
    connectInteraction();

    ghostButton.setClickingTogglesState(true);
    ghostButton.setToggleState(true, juce::dontSendNotification);
    ghostButton.onClick = [this] {
        spectrum.showInput = ghostButton.getToggleState();
        repaint();
    };
    addAndMakeVisible(ghostButton);
    // Copied from its own drawing while it does not change, rather than drawn with the graph's every frame.
    ghostButton.setCachedComponentImage(new DevicePixelCache(ghostButton));

    startTimer(16);
}

EQGraphComponent::~EQGraphComponent()
{
    stopTimer();
}

void EQGraphComponent::resized()
{
    ghostButton.setBounds(juce::jmin(getWidth(), 40) + 6, juce::jmin(getHeight(), 12) + 6, 58, 20);
    interaction.setMapping(GraphMapping(getWidth(), getHeight()));
}

void EQGraphComponent::timerCallback()
{
    shownBands.update();
    // A node that came to or left a resting pointer changes what is drawn at the pointer.
    if (interaction.tick(juce::Time::getMillisecondCounterHiRes()))
    {
        mirrorInteraction();
        repaint();
    }
    // The findings follow smoothed spectra and meters, so about ten runs a second are plenty; the graph
    // itself follows the parameters on every tick.
    if (++ticksSinceAnalysis >= 6)
    {
        ticksSinceAnalysis = 0;
        analyseProblems();
    }

    // An open editor with nothing moving (no audio, no dynamics, nothing flagged) leaves the message
    // thread alone: the graph repaints on a tick only when what it is drawn from changed or it moves
    // with the clock. Input, selection and resizing ask for their repaints themselves.
    const auto digest = frameInputsDigest();
    if (movesWithTheClock() || !requestedDigest || *requestedDigest != digest)
    {
        requestedDigest = digest;
        repaint();
    }
}

std::uint64_t EQGraphComponent::frameInputsDigest() const
{
    FrameDigest digest;
    for (const auto* parameter : processor.getParameters())
        digest.add(parameter->getValue());

    for (const auto* analyser : {spectrum.preAnalyzer, spectrum.postAnalyzer})
    {
        digest.add(analyser->getSampleRate());
        for (float level : analyser->getSmoothedSpectrum())
            digest.add(level);
    }
    for (float level : spectrum.postAnalyzer->getPeakSpectrum())
        digest.add(level);

    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        digest.add(band.isEnabled()).add(band.isDynamicOn()).add(band.getType()).add(band.getChannelMode());
        digest.add(band.getTargetFrequency()).add(band.getTargetGain()).add(band.getTargetQ());
        digest.add(band.getDynamicThreshold()).add(band.getPublishedDynamicGain());
        const auto response = band.getResponseCoefficients();
        digest.add(response.sampleRate).add(response.numSections);
        for (int i = 0; i < juce::jlimit(0, SharedCascade::maxSections, response.numSections); ++i)
        {
            const auto& section = response.sections[(size_t)i];
            digest.add(section.b0).add(section.b1).add(section.b2).add(section.a1).add(section.a2);
        }
    }

    for (const auto& other : processor.instanceBus.getOthers())
    {
        digest.add(other.name).add(other.bypassed);
        for (const auto& band : other.bands)
            digest.add(band.on).add(band.type).add(band.frequency).add(band.gain).add(band.q).add(band.dynamic);
    }

    for (const auto& zone : problems.getZones())
        digest.add(zone.level);
    digest.add(problems.getWarningLevel()).add(problems.getWarningText());
    return digest.value();
}

bool EQGraphComponent::movesWithTheClock() const
{
    // Dynamic bands' rings breathe and their curves pulse; flagged zones pulse in the problem bar.
    for (int j = 0; j < EQProcessor::numBands; ++j)
        if (const auto& band = bands().getBand(j); band.isEnabled() && band.isDynamicOn())
            return true;
    for (const auto& zone : problems.getZones())
        if (zone.level >= 1)
            return true;
    return false;
}

void EQGraphComponent::analyseProblems()
{
    const auto& analyser = *spectrum.postAnalyzer;
    problems.analyseSpectrum(analyser.getSmoothedSpectrum(), analyser.getSampleRate());
    const auto& meter = processor.outputStereoMeter;
    problems.analyseStereo(meter.correlation.load(), meter.leftLevel.load(), meter.rightLevel.load());
}

bool EQGraphComponent::clickProblemBar(juce::Point<float> position)
{
    const GraphGeometry geo(getWidth(), getHeight());
    if (position.y < geo.h - 40.0f || position.y >= geo.h - 24.0f)
        return false;
    const int zone = problems.flaggedZoneNear(position.x, [&geo](float hz) { return geo.xForFreq(hz); });
    if (zone < 0)
        return false;
    const auto& z = problems.getZones()[(size_t)zone];
    interaction.setMapping(GraphMapping(getWidth(), getHeight()));
    // A zone's correction is found by its settings rather than remembered: that holds across undo and
    // redo, preset and state changes and a reopened editor, and a band the user has since reshaped is
    // theirs, so a further click adds a fresh correction beside it.
    if (interaction.selectOrAddBellAt(position, z.centreHz, z.gainDb, z.q) < 0)
        return false;
    mirrorInteraction();
    repaint();
    return true;
}

float EQGraphComponent::rawParameter(const juce::String& id) const
{
    if (auto* value = processor.apvts.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

float EQGraphComponent::bandParameter(int band, const char* key) const
{
    return rawParameter(KelvoEQAudioProcessor::bandID(band, key));
}

juce::Colour EQGraphComponent::bandColour(int band) const
{
    const auto base = KelvoColours::band(band);
    if (band < 0 || band >= EQProcessor::numBands)
        return base;
    const int mode = bands().getBand(band).getChannelMode();
    if (mode < 1 || mode > 4)
        return base;
    return base.interpolatedWith(juce::Colour(kChannelTints[mode]), 0.55f);
}

float EQGraphComponent::nodeLevel(int band) const
{
    const auto& b = bands().getBand(band);
    switch (b.getType())
    {
        case EQBand::bell:
        case EQBand::lowShelf:
        case EQBand::highShelf:
        case EQBand::tiltShelf: return b.getTargetGain();
        default: return GraphGeometry::levelOf(b.getResponseAt(b.getTargetFrequency()));
    }
}

void EQGraphComponent::paint(juce::Graphics& g)
{
    const GraphGeometry geo(getWidth(), getHeight());
    const auto placement = cacheStaticLayer ? DevicePlacement::of(*this, g) : std::nullopt;
    if (!placement)
    {
        shownOverlayArea.clear();
        drawStaticLayer(g, geo);
        drawOverStaticLayer(g, geo);
        return;
    }
    // Composed off the window from the static layer up, so the layers kept in strips blend in directly
    // and the window takes one opaque copy.
    auto& image = frame.begin(*placement, [&](juce::Graphics& layer) { drawStaticLayer(layer, geo); });
    {
        juce::Graphics into(image);
        placement->drawInto(into, {});
        const juce::ScopedValueSetter<juce::Image*> target(composedFrame, &image);
        drawOverStaticLayer(into, geo);
    }
    blendOverlay(image, *placement);
    frame.show(g);
}

void EQGraphComponent::setOverlayFinisher(OverlayFinisher finisher)
{
    overlayFinisher = std::move(finisher);
    invalidateOverlay();
}

void EQGraphComponent::blendOverlay(juce::Image& composed, const DevicePlacement& placement)
{
    if (!overlayFinisher)
    {
        shownOverlayArea.clear();
        return;
    }
    if (overlayPlacement != placement)
    {
        const auto device = placement.deviceBounds();
        juce::Image drawing(juce::Image::ARGB, device.getWidth(), device.getHeight(), true, juce::SoftwareImageType());
        overlayArea = overlayFinisher(drawing, placement);
        overlay.take(drawing, {});
        overlayPlacement = placement;
    }
    overlay.blendInto(composed);
    shownOverlayArea = overlayArea;
}

void EQGraphComponent::drawOverStaticLayer(juce::Graphics& g, const GraphGeometry& geo)
{
    drawSpectra(g, geo);
    drawBandCurves(g, geo);
    drawCompositeCurve(g, geo);
    drawDynamicCurves(g, geo);
    drawDynamicZones(g, geo);
    drawLinkedInstances(g, geo);
    drawPointerReadout(g, geo);
    drawNodes(g, geo);
    drawProblemBar(g, geo);
    drawKeyboard(g, geo);
    drawLasso(g);
    drawInfoBox(g, geo);
    drawPhaseFixBadge(g, geo);
}

void EQGraphComponent::drawStaticLayer(juce::Graphics& g, const GraphGeometry& geo) const
{
    drawBackground(g, geo);
    drawScale(g, geo);
    drawPlotFinish(g, geo);
    drawKeyboardKeys(g, geo);
}

void EQGraphComponent::drawBackground(juce::Graphics& g, const GraphGeometry& geo) const
{
    g.setGradientFill(juce::ColourGradient(bgTop, geo.w / 2.0f, 0.0f, bgBottom, geo.w / 2.0f, geo.h, false));
    g.fillAll();

    juce::ColourGradient plotFill(juce::Colour(0xff0c1118), geo.cx, geo.cy - 0.15f * geo.ph, juce::Colour(0xff05070a),
                                  geo.left, geo.top, true);
    plotFill.addColour(0.55, juce::Colour(0xff080a0e));
    g.setGradientFill(plotFill);
    g.fillRoundedRectangle(geo.plot(), 5.0f);
}

namespace
{
const float kMinorLines[]{30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900, 3000, 4000, 6000, 7000, 8000, 9000, 15000};
const std::pair<float, const char*> kFrequencyLabels[]{{20.0f, "20"},     {50.0f, "50"},   {100.0f, "100"}, {200.0f, "200"},
                                                       {500.0f, "500"},   {1000.0f, "1k"}, {2000.0f, "2k"}, {5000.0f, "5k"},
                                                       {10000.0f, "10k"}, {20000.0f, "20k"}};
} // namespace

std::vector<Lettering> EQGraphComponent::scaleLabels(const GraphGeometry& geo) const
{
    const juce::Font font(8.5f);
    std::vector<Lettering> labels;
    for (const auto& [hz, text] : kFrequencyLabels)
        labels.push_back({text, font, {geo.xForFreq(hz) - 18.0f, geo.bottom + 5.0f, 36.0f, 12.0f},
                          juce::Justification::centred, true});
    for (int level = -30; level <= 30; level += 6)
        labels.push_back({level > 0 ? "+" + juce::String(level) : juce::String(level), font,
                          {3.0f, geo.yForDb((float)level) - 7.0f, 33.0f, 14.0f}, juce::Justification::centredRight, false});
    return labels;
}

void EQGraphComponent::drawScale(juce::Graphics& g, const GraphGeometry& geo) const
{
    auto gridLine = [&](float hz) {
        if (geo.ph > 4.0f)
            g.fillRect(juce::Rectangle<float>((float)(int)geo.xForFreq(hz), geo.top + 2.0f, 1.0f, geo.ph - 4.0f));
    };

    g.setColour(juce::Colour(0x06c8d4ff));
    for (float hz : kMinorLines)
        gridLine(hz);
    g.setColour(juce::Colour(0x10c8d4ff));
    for (const auto& label : kFrequencyLabels)
        gridLine(label.first);

    for (int level = -30; level <= 30; level += 6)
    {
        const float y = geo.yForDb((float)level);
        if (geo.pw > 0.0f)
        {
            g.setColour(juce::Colour(level == 0 ? 0x44ffd680 : 0x08c8d4ff));
            g.fillRect(juce::Rectangle<float>(geo.left, (float)(int)y, geo.pw, 1.0f));
        }
    }

    g.setColour(alphaByte(textDim, 0x9e));
    for (const auto& label : scaleLabels(geo))
        label.draw(g);
}

void EQGraphComponent::drawPlotFinish(juce::Graphics& g, const GraphGeometry& geo) const
{
    const auto plot = geo.plot();

    // The vignette darkens from nothing at an ellipse inside the plot (through the middles of the sides
    // of the clear box it once had, 18 % of the width and 20 % of the height in) to full strength in the
    // corners, so it has no edge of its own anywhere.
    if (geo.pw > 0.0f && geo.ph > 0.0f)
    {
        const float clear = 0.6f;
        juce::ColourGradient shade(juce::Colours::transparentBlack, 0.0f, 0.0f, alphaByte(juce::Colours::black, 0x75),
                                   juce::MathConstants<float>::sqrt2, 0.0f, true);
        shade.addColour(clear / juce::MathConstants<float>::sqrt2, juce::Colours::transparentBlack);
        juce::FillType fill(shade);
        fill.transform = juce::AffineTransform::scale(geo.pw / 2.0f, geo.ph / 2.0f).translated(plot.getCentre());
        juce::Path vignette;
        vignette.addRoundedRectangle(plot, 5.0f);
        vignette.addEllipse(plot.withSizeKeepingCentre(clear * geo.pw, clear * geo.ph));
        vignette.setUsingNonZeroWinding(false);
        g.setFillType(fill);
        g.fillPath(vignette);
    }

    g.setGradientFill(juce::ColourGradient(juce::Colour(0x18c8d4ff), 0.0f, geo.top, juce::Colour(0x00c8d4ff), 0.0f,
                                           geo.top + 0.3f * geo.ph, false));
    g.fillRoundedRectangle(geo.left, geo.top, geo.pw, juce::jmax(0.3f * geo.ph, 0.0f), 5.0f);

    g.setColour(alphaByte(accentDim, 0x61));
    g.drawRoundedRectangle(plot, 5.0f, 0.8f);
}

void EQGraphComponent::drawSpectra(juce::Graphics& g, const GraphGeometry& geo)
{
    const int tilt = juce::jlimit(0, 2, (int)rawParameter("anaTilt"));
    spectrum.tiltDbPerOct = kTilts[tilt];
    const auto plot = geo.plot();
    const juce::PathStrokeType thinLine(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // Each trace is flattened once into the lines the renderer would draw for it (its default tolerance),
    // leaving out points on straight stretches, rather than by every fill and stroke drawn from it.
    auto trace = [&](const SpectrumDisplay::Bins& bins, double rate) {
        juce::Path spline;
        spectrum.buildPath(spline, bins, rate, plot, false);
        CurvePath lines;
        bool first = true;
        for (juce::PathFlatteningIterator segment(spline); segment.next();)
        {
            if (first)
                lines.add({segment.x1, segment.y1});
            first = false;
            lines.add({segment.x2, segment.y2});
        }
        return lines.finish();
    };
    // The area under a trace, as the display's closed path draws it: down to the plot's floor and back.
    auto under = [&](const juce::Path& line) {
        juce::Path area(line);
        if (!line.isEmpty())
        {
            area.lineTo(line.getCurrentPosition().x, plot.getBottom());
            area.lineTo(plot.getX(), plot.getBottom());
            area.closeSubPath();
        }
        return area;
    };

    if (spectrum.showInput)
    {
        const auto line = trace(spectrum.preAnalyzer->getSmoothedSpectrum(), spectrum.preAnalyzer->getSampleRate());
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x12f0d8a8), 0.0f, geo.top, juce::Colour(0x01f0d8a8), 0.0f,
                                               geo.bottom, false));
        g.fillPath(under(line));
        g.setColour(juce::Colour(0x38f0d8a8));
        g.strokePath(line, thinLine);
    }

    const double rate = spectrum.postAnalyzer->getSampleRate();
    const auto line = trace(spectrum.postAnalyzer->getSmoothedSpectrum(), rate);
    juce::ColourGradient fill(alphaByte(accent, 0x57), 0.0f, geo.top, alphaByte(gold, 0x03), 0.0f, geo.bottom, false);
    fill.addColour(0.4, alphaByte(gold, 0x29));
    g.setGradientFill(fill);
    g.fillPath(under(line));

    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    g.setColour(alphaByte(accent, 0x1a));
    g.strokePath(line, {6.0f, curved, juce::PathStrokeType::butt});
    g.setColour(alphaByte(gold, 0x47));
    g.strokePath(line, {3.0f, curved, juce::PathStrokeType::butt});
    g.setColour(alphaByte(goldHi, 0xe6));
    g.strokePath(line, {1.2f, curved, juce::PathStrokeType::butt});

    g.setColour(alphaByte(accent, 0x59));
    g.strokePath(trace(spectrum.postAnalyzer->getPeakSpectrum(), rate), thinLine);
}

void EQGraphComponent::drawBandCurves(juce::Graphics& g, const GraphGeometry& geo)
{
    const auto placement = cacheBandLayers ? DevicePlacement::of(*this, g) : std::nullopt;
    const auto area = getLocalBounds().toFloat();
    std::array<bool, EQProcessor::numBands> runUsed{};
    BandRunLook run;
    int runStart = -1;
    auto drawRun = [&] {
        if (run.bands.empty())
            return;
        runUsed[(size_t)runStart] = true;
        bandRuns[(size_t)runStart].draw(g, placement, run, area, [&](juce::Graphics& into) {
            for (const auto& [j, look] : run.bands)
                drawBand(into, geo, look, bandMagnitudes(j, look.coefficients, geo));
        }, composedFrame);
        run.bands.clear();
    };

    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        auto& last = lastBandLooks[(size_t)j];
        if (!band.isEnabled())
        {
            last.reset();
            continue;
        }

        // A band whose look held still since the last frame joins the run of still bands around it, kept
        // as one layer; one that is moving (a dynamic band following the audio, a band being dragged) is
        // drawn directly between the runs, where it always was in the stack.
        const BandLook look{band.getResponseCoefficients(), bandColour(j), j == selectedBand || j == dragBand};
        const auto& magnitudes = bandMagnitudes(j, look.coefficients, geo);
        auto& settled = framesSinceBandChange[(size_t)j];
        if (!last)
            settled = framesToSettle; // a band coming into view has not moved
        else if (*last == look)
            settled = juce::jmin(settled + 1, framesToSettle);
        else
            settled = 0;
        const bool still = placement && last && *last == look && settled >= framesToSettle;
        last = look;
        if (still)
        {
            if (run.bands.empty())
                runStart = j;
            run.bands.emplace_back(j, look);
            continue;
        }
        drawRun();
        drawBand(g, geo, look, magnitudes);
    }
    drawRun();
    for (size_t j = 0; j < runUsed.size(); ++j)
        if (!runUsed[j])
            bandRuns[j].reset();
}

const std::vector<double>& EQGraphComponent::bandMagnitudes(int band, const SharedCascade::Snapshot& coefficients,
                                                            const GraphGeometry& geo)
{
    auto& columns = bandColumns[(size_t)band];
    if (columns.size != getLocalBounds() || !sameCoefficients(columns.coefficients, coefficients) ||
        columns.magnitudes.empty())
    {
        columns.coefficients = coefficients;
        columns.size = getLocalBounds();
        const int count = (int)geo.pw + 1;
        columns.magnitudes.resize((size_t)juce::jmax(count, 0));
        for (int i = 0; i < count; ++i)
            columns.magnitudes[(size_t)i] = std::abs(EQBand::responseOf(coefficients, geo.freqForX(geo.left + (float)i)));
    }
    return columns.magnitudes;
}

bool EQGraphComponent::BandLook::operator==(const BandLook& other) const noexcept
{
    return colour == other.colour && highlighted == other.highlighted && sameCoefficients(coefficients, other.coefficients);
}

void EQGraphComponent::drawBand(juce::Graphics& g, const GraphGeometry& geo, const BandLook& look,
                                const std::vector<double>& magnitudes) const
{
    const float p0 = geo.ph > 0.0f ? juce::jlimit(0.02f, 0.98f, (geo.cy - geo.top) / geo.ph) : 0.5f;
    const double stopA = juce::jlimit(0.01f, 0.99f, p0 - 0.04f);
    const double stopB = juce::jlimit(0.011f, 0.991f, p0 + 0.04f);

    const auto strokePath = columnCurve(geo, magnitudes);
    juce::Path fillPath;
    fillPath.startNewSubPath(geo.left, geo.cy);
    for (juce::Path::Iterator point(strokePath); point.next();)
        fillPath.lineTo(point.x1, point.y1);
    fillPath.lineTo(geo.right, geo.cy);
    fillPath.closeSubPath();

    const bool highlighted = look.highlighted;
    const auto c = look.colour;

    g.setGradientFill(juce::ColourGradient(alphaByte(juce::Colours::black, highlighted ? 0x52 : 0x38), 0.0f, geo.top,
                                           juce::Colours::transparentBlack, 0.0f, geo.bottom, false));
    g.fillPath(fillPath, juce::AffineTransform::translation(0.0f, 3.5f));

    const auto strong = alphaByte(c, highlighted ? 0xe6 : 0xa6);
    juce::ColourGradient bandFill(strong, 0.0f, geo.top, strong, 0.0f, geo.bottom, false);
    bandFill.addColour(stopA, alphaByte(c, 0x08));
    bandFill.addColour(stopB, alphaByte(c, 0x08));
    g.setGradientFill(bandFill);
    g.fillPath(fillPath);

    if (highlighted)
    {
        g.setColour(alphaByte(c, 0x2e));
        g.strokePath(strokePath, curveStroke(12.0f));
        g.setColour(alphaByte(c, 0x52));
        g.strokePath(strokePath, curveStroke(7.0f));
        g.setColour(c.brighter(0.3f).withAlpha(1.0f));
        g.strokePath(strokePath, curveStroke(2.6f));
    }
    else
    {
        g.setColour(alphaByte(c, 0x24));
        g.strokePath(strokePath, curveStroke(4.0f));
        g.setColour(alphaByte(c, 0xc7));
        g.strokePath(strokePath, curveStroke(1.3f));
    }
}

void EQGraphComponent::drawCompositeCurve(juce::Graphics& g, const GraphGeometry& geo)
{
    // The product of the included bands' magnitudes, column by column in the bands' order: the same
    // numbers the composite response gives, from the bands' kept columns where their coefficients match.
    const auto composite = bands().getCompositeResponse();
    const size_t count = (size_t)juce::jmax((int)geo.pw + 1, 0);
    compositeColumns.assign(count, 1.0);
    for (int k = 0; k < composite.numIncluded; ++k)
    {
        const auto& coefficients = composite.bands[(size_t)k];
        const std::vector<double>* magnitudes = nullptr;
        for (const auto& columns : bandColumns)
            if (columns.size == getLocalBounds() && columns.magnitudes.size() == count &&
                sameCoefficients(columns.coefficients, coefficients))
            {
                magnitudes = &columns.magnitudes;
                break;
            }
        if (magnitudes == nullptr)
        {
            compositeScratch.resize(count);
            for (size_t i = 0; i < count; ++i)
                compositeScratch[i] = std::abs(EQBand::responseOf(coefficients, geo.freqForX(geo.left + (float)i)));
            magnitudes = &compositeScratch;
        }
        for (size_t i = 0; i < count; ++i)
            compositeColumns[i] *= (*magnitudes)[i];
    }
    const auto path = columnCurve(geo, compositeColumns);
    g.setColour(alphaByte(juce::Colours::white, 0x0f));
    g.strokePath(path, curveStroke(6.0f));
    g.setColour(alphaByte(goldHi, 0x59));
    g.strokePath(path, curveStroke(3.0f));
    g.setColour(juce::Colour(0xfff7f0e0));
    g.strokePath(path, curveStroke(1.7f));
}

void EQGraphComponent::drawDynamicCurves(juce::Graphics& g, const GraphGeometry& geo) const
{
    const double ms = juce::Time::getMillisecondCounterHiRes();
    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        const float d = band.getPublishedDynamicGain();
        if (!band.isEnabled() || !band.isDynamicOn() || !(std::abs(d) >= 0.05f))
            continue;

        const auto c = bandColour(j);
        const float f0 = band.getTargetFrequency();
        const float q = juce::jmax(band.getTargetQ(), 0.1f);
        const float gain = band.getTargetGain() + d;
        const auto path = sampledCurve(geo, 2, [&](float hz) { return bump(hz, f0, gain, q); });

        const float pulse = (float)((std::sin(ms * 0.006) * 0.4 + 0.6) * 0.25);
        g.setColour(c.withAlpha((juce::uint8)(pulse * 255.0f)));
        g.strokePath(path, curveStroke(5.0f));
        g.setColour(alphaByte(c.brighter(0.4f), 0xf2));
        g.strokePath(path, curveStroke(2.0f));
    }
}

const juce::Path& EQGraphComponent::dashedZeroLine(const GraphGeometry& geo)
{
    // The same dashes under every dynamic band, changing only with the size: made once, not per band
    // and frame.
    if (zeroLineDashes.isEmpty() || zeroLineSize != getLocalBounds())
    {
        const auto zeroLine = sampledCurve(geo, 2, [](float) { return 0.0f; });
        const float zeroDashes[]{5.0f, 4.0f};
        zeroLineDashes.clear();
        juce::PathStrokeType(1.4f).createDashedStroke(zeroLineDashes, zeroLine, zeroDashes, 2);
        zeroLineSize = getLocalBounds();
    }
    return zeroLineDashes;
}

void EQGraphComponent::drawDynamicZones(juce::Graphics& g, const GraphGeometry& geo)
{
    ZonesLook look;
    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        if (band.isEnabled() && band.isDynamicOn())
            look.zones.push_back({j, bandColour(j), band.getTargetFrequency(), juce::jmax(band.getTargetQ(), 0.1f),
                                  band.getTargetGain(), band.getDynamicThreshold()});
    }
    if (look.zones.empty())
    {
        zoneLayer.reset();
        return;
    }

    // The zones move only with their bands' settings: while those hold, they are copied from a layer.
    const auto placement = cacheBandLayers ? DevicePlacement::of(*this, g) : std::nullopt;
    zoneLayer.draw(g, placement, look, getLocalBounds().toFloat(), [&](juce::Graphics& into) {
        for (const auto& zone : look.zones)
            drawDynamicZone(into, geo, zone);
    }, composedFrame);

    // The readouts follow the audio and keep clear of whatever else is on the graph, so they are drawn
    // over the zones on every frame.
    drawDynamicReadouts(g, geo);
}

bool EQGraphComponent::anyDynamicBand() const
{
    for (int j = 0; j < EQProcessor::numBands; ++j)
        if (const auto& band = bands().getBand(j); band.isEnabled() && band.isDynamicOn())
            return true;
    return false;
}

std::vector<Lettering> EQGraphComponent::analyserScale(const GraphGeometry& geo) const
{
    // The levels a threshold can take, on the spectrum's own scale, at the plot's right edge.
    std::vector<Lettering> labels;
    if (!anyDynamicBand())
        return labels;
    for (int level = -12; level >= -60; level -= 12)
        labels.push_back({juce::String(level), juce::Font(8.5f),
                          {geo.right - 30.0f, SpectrumDisplay::yForLevel((float)level, geo.plot()) - 7.0f, 26.0f, 14.0f},
                          juce::Justification::centredRight, false});
    return labels;
}

std::vector<EQGraphComponent::DynamicReadout> EQGraphComponent::dynamicReadouts(const GraphGeometry& geo) const
{
    std::vector<int> readoutBands;
    std::vector<DynamicReadoutLayout::Zone> zones;
    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        if (!band.isEnabled() || !band.isDynamicOn())
            continue;
        const auto look = nodeLookOf(j, geo);
        const auto [xLo, xHi] = zoneEdges(geo, band.getTargetFrequency(), juce::jmax(band.getTargetQ(), 0.1f));
        const float threshold = band.getDynamicThreshold();
        readoutBands.push_back(j);
        zones.push_back({look.centre, look.channelMode >= 1, look.external, look.solo, xLo, xHi,
                         SpectrumDisplay::yForLevel(threshold, geo.plot()),
                         "THR " + juce::String((int)threshold) + " dB"});
    }
    if (zones.empty())
        return {};

    // Clear of the boxes over the plot, the analyser's scale, and every node with its tags.
    auto avoid = overlayBoxes(geo);
    for (const auto& label : analyserScale(geo))
        avoid.push_back(label.bounds());
    for (int j = 0; j < EQProcessor::numBands; ++j)
        if (bands().getBand(j).isEnabled())
        {
            const auto look = nodeLookOf(j, geo);
            avoid.push_back(NodeFace{look.centre, NodeFace::largestRadius}.extent(look.channelMode >= 1, look.dynamic,
                                                                                 look.external, look.solo));
        }

    // The places change only with the bands' settings and the graph's other labels, not with the audio:
    // they are worked out again only then, not on every frame.
    auto& cache = readoutPlaces;
    if (!(cache.zones == zones && cache.avoid == avoid && cache.plot == geo.plot()))
        cache = {zones, avoid, geo.plot(), DynamicReadoutLayout::place(zones, geo.plot(), avoid)};
    const auto& places = cache.places;
    std::vector<DynamicReadout> readouts;
    for (size_t i = 0; i < places.size(); ++i)
    {
        const float d = bands().getBand(readoutBands[i]).getPublishedDynamicGain();
        const auto& p = places[i];
        readouts.push_back({readoutBands[i], d, p,
                            {(d > 0.0f ? "+" : "") + juce::String(d, 1) + " dB", juce::Font(10.0f, juce::Font::bold),
                             p.gainBox, juce::Justification::centred, false},
                            {juce::String(d, 1) + " dB GR", juce::Font(9.5f, juce::Font::bold), p.reductionText,
                             juce::Justification::centred, false}});
    }
    return readouts;
}

void EQGraphComponent::drawDynamicReadouts(juce::Graphics& g, const GraphGeometry& geo) const
{
    g.setColour(alphaByte(gold, 0x8c));
    for (const auto& label : analyserScale(geo))
        label.draw(g);

    for (const auto& readout : dynamicReadouts(geo))
    {
        const auto c = bandColour(readout.band);
        g.setColour(alphaByte(c, 0xd9));
        readout.places.threshold.draw(g);

        // The live gain change, while there is one to show.
        const float d = readout.reduction;
        if (std::isfinite(d) && std::abs(d) >= 0.05f)
        {
            const auto box = readout.places.gainBox;
            g.setColour(alphaByte(juce::Colours::black, 0xbf));
            g.fillRoundedRectangle(box, 4.0f);
            g.setColour(alphaByte(c, 0xd9));
            g.drawRoundedRectangle(box, 4.0f, 1.0f);
            g.setColour(juce::Colours::white);
            readout.gainText.draw(g);
        }
        if (std::isfinite(d) && std::abs(d) > 0.05f)
        {
            g.setColour(warm);
            readout.reductionText.draw(g);
        }
    }
}

void EQGraphComponent::drawDynamicZone(juce::Graphics& g, const GraphGeometry& geo, const ZoneLook& zone)
{
    const auto c = zone.colour;
    const float f0 = zone.frequency;
    const auto [xLo, xHi] = zoneEdges(geo, f0, zone.q);
    const float xC = geo.xForFreq(f0);

    g.setGradientFill(juce::ColourGradient(alphaByte(c, 0x29), xC, geo.cy, alphaByte(c, 0x05), xLo, geo.cy, false));
    g.fillRect(juce::Rectangle<float>(xLo, geo.top, xHi - xLo, geo.ph));

    if (geo.ph > 0.0f)
    {
        g.setColour(alphaByte(c, 0x73));
        g.fillRect(juce::Rectangle<float>((float)(int)xLo, geo.top, 1.0f, geo.ph));
        g.fillRect(juce::Rectangle<float>((float)(int)xHi, geo.top, 1.0f, geo.ph));
    }

    // The threshold is a level of the signal in the band, so it is drawn on the spectrum's scale, against
    // the trace it acts on (its label goes with the readouts).
    const float yT = SpectrumDisplay::yForLevel(zone.threshold, geo.plot());
    if (xHi - xLo >= 0.1f)
    {
        const float dashes[]{6.0f, 5.0f};
        g.setColour(alphaByte(c, 0xbf));
        g.drawDashedLine({xLo, yT, xHi, yT}, dashes, 2, 1.4f);
    }

    g.setColour(alphaByte(c, 0x59));
    g.fillPath(dashedZeroLine(geo));

    const float yGain = geo.yForDb(zone.gain);
    g.setColour(alphaByte(c, 0xbf));
    g.drawLine(xC, yGain, xC, geo.cy, 1.2f);
    const float baseY = yGain < geo.cy ? geo.cy - 5.0f : geo.cy + 5.0f;
    juce::Path arrow;
    arrow.addTriangle(xC, geo.cy, xC - 5.0f, baseY, xC + 5.0f, baseY);
    g.fillPath(arrow);
}

std::vector<EQGraphComponent::ProblemMarker> EQGraphComponent::problemMarkers(const GraphGeometry& geo) const
{
    // The bar is the 16 px above the keyboard; each zone's dot sits at its frequency and its name just
    // right of the dot's glow.
    const float bc = geo.h - 32.0f;
    std::vector<ProblemMarker> markers;
    for (const auto& zone : problems.getZones())
    {
        const float x = geo.xForFreq(zone.centreHz);
        markers.push_back({{x - 2.6f, bc - 2.6f, 5.2f, 5.2f},
                           {x - 7.0f, bc - 7.0f, 14.0f, 14.0f},
                           {juce::String(zone.name).toUpperCase(), juce::Font(7.0f), {x + 8.5f, geo.h - 40.0f, 48.0f, 16.0f},
                            juce::Justification::centredLeft, false},
                           juce::jlimit(0, 2, zone.level)});
    }
    return markers;
}

Lettering EQGraphComponent::problemWarning(const GraphGeometry& geo) const
{
    return {problems.getWarningText().toUpperCase(), juce::Font(7.5f), {geo.right - 150.0f, geo.h - 40.0f, 148.0f, 16.0f},
            juce::Justification::centredRight, false};
}

void EQGraphComponent::drawProblemBar(juce::Graphics& g, const GraphGeometry& geo) const
{
    // Flagged zones breathe between alphas 0.18 and 0.40 with a period of about 1.6 s.
    const double ms = juce::Time::getMillisecondCounterHiRes();
    const float pulse = (float)(std::sin(ms * 0.004) * 0.5 + 0.5) * 0.22f + 0.18f;

    for (const auto& marker : problemMarkers(geo))
    {
        const int level = marker.level;
        const auto colour = statusColour(toneForLevel(level));
        if (level >= 1)
        {
            g.setColour(colour.withAlpha(pulse));
            g.fillEllipse(marker.glow);
        }
        g.setColour(level == 0 ? alphaByte(textDim, 0x66) : colour);
        g.fillEllipse(marker.dot);
        if (level >= 1)
        {
            const auto centre = marker.dot.getCentre();
            g.setColour(alphaByte(juce::Colours::white, 0x80));
            g.fillEllipse(centre.x - 1.0f, centre.y - 1.2f, 2.0f, 1.6f);
        }
        g.setColour(level == 0 ? alphaByte(textDim, 0x73) : alphaByte(colour, 0xd9));
        marker.name.draw(g);
    }

    if (problems.getWarningText().isEmpty())
        return;
    const int level = juce::jlimit(0, 2, problems.getWarningLevel());
    g.setColour(alphaByte(statusColour(toneForLevel(level)), level > 0 ? 0xe6 : 0x80));
    problemWarning(geo).draw(g);
}
