#pragma once

#include "gui/GraphGeometry.h"
#include "gui/SpectrumDisplay.h"
#include "gui/model/GraphInteraction.h"
#include "analysis/MixProblemDetector.h"
#include "plugin/InstanceBus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class KelvoEQAudioProcessor;

/** The frequency-response display at the centre of the editor: the pre and post spectra, every enabled
    band's own curve, the composite curve, the live movement of dynamic bands, the other instances'
    bands, the band nodes and the keyboard strip, repainted from the engine and analysers every 16 ms.

    It only reads: engine bands and analysers directly (their getters are safe from this thread), a few
    parameters through their raw values, and the instance bus's list of siblings under its lock. */
class EQGraphComponent : public juce::Component, private juce::Timer
{
public:
    explicit EQGraphComponent(KelvoEQAudioProcessor& p);
    ~EQGraphComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;

    /** A click in the problem bar near a flagged zone adds that zone's corrective Bell at the first free
        band and selects it, as one undo step; true when it did. Zones with no finding ignore clicks. */
    bool clickProblemBar(juce::Point<float> position);

    /** Runs the mix-problem detector on the output's current spectrum and meters (every sixth tick). */
    void analyseProblems();
    const MixProblemDetector& getProblems() const noexcept { return problems; }

    /** The band's display colour: its cycle colour, tinted towards its channel's colour when the band
        only processes one channel (left, right, mid or side). */
    juce::Colour bandColour(int band) const;

    /** Pointer read-out text: frequency, a middle dot and the nearest note, e.g. "440 Hz\u00b7 A4". */
    static juce::String freqLabelString(float hz);
    /** The frequency part of the read-out alone: "99 Hz", "1.23 kHz", "12.3 kHz". */
    static juce::String freqText(float hz);

    /** The badge over the other instances' markers: "+", the number of instances, " LINKED  -  ", the
        number of their bands that are on (drawn or not) and " BANDS". */
    static juce::String linkedBadgeText(const std::vector<InstanceBus::InstanceSnapshot>& snapshots);

    /** The level a band's node sits at: gain for the gain types, else the band's own response at its
        frequency. */
    float nodeLevel(int band) const;

    /** Called with the band index whenever a band becomes the selected band. */
    std::function<void(int)> onBandSelected;

    // Selection, hover and drag state, written by the pointer handling and read by paint.
    int selectedBand = 0;
    int dragBand = -1;
    int hoverBand = -1;
    juce::Point<float> lastMousePos{-1.0f, -1.0f};
    std::array<bool, 24> multiSelected{};
    bool lassoActive = false;
    juce::Point<float> lassoStart, lassoEnd;
    std::array<float, 24> dragStartFreq{};
    std::array<float, 24> dragStartGain{};

    SpectrumDisplay& getSpectrum() noexcept { return spectrum; }
    juce::TextButton& getGhostButton() noexcept { return ghostButton; }

private:
    void timerCallback() override;

    // Drawing steps, in paint order.
    void drawBackground(juce::Graphics&, const GraphGeometry&) const;
    void drawScale(juce::Graphics&, const GraphGeometry&) const;
    void drawPlotFinish(juce::Graphics&, const GraphGeometry&) const;
    void drawSpectra(juce::Graphics&, const GraphGeometry&);
    void drawBandCurves(juce::Graphics&, const GraphGeometry&) const;
    void drawCompositeCurve(juce::Graphics&, const GraphGeometry&) const;
    void drawDynamicCurves(juce::Graphics&, const GraphGeometry&) const;
    void drawDynamicZones(juce::Graphics&, const GraphGeometry&) const;
    void drawLinkedInstances(juce::Graphics&, const GraphGeometry&) const;
    void drawPointerReadout(juce::Graphics&, const GraphGeometry&) const;
    void drawNodes(juce::Graphics&, const GraphGeometry&) const;
    void drawProblemBar(juce::Graphics&, const GraphGeometry&) const;
    void drawKeyboard(juce::Graphics&, const GraphGeometry&) const;
    void drawLasso(juce::Graphics&) const;
    void drawInfoBox(juce::Graphics&, const GraphGeometry&) const;
    void drawPhaseFixBadge(juce::Graphics&, const GraphGeometry&) const;

    float rawParameter(const juce::String& id) const;
    float bandParameter(int band, const char* key) const;

    GraphInteraction::Nodes currentNodes() const;

    KelvoEQAudioProcessor& processor;
    SpectrumDisplay spectrum;
    MixProblemDetector problems;
    int ticksSinceAnalysis = 0;
    GraphInteraction interaction;
    juce::TextButton ghostButton{"GHOST"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQGraphComponent)
};
