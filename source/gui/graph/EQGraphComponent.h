#pragma once

#include "gui/paint/DeviceLayer.h"
#include "gui/graph/GraphGeometry.h"
#include "gui/graph/AnalyserTraces.h"
#include "gui/model/BandDisplayModel.h"
#include "gui/model/DrawnMarks.h"
#include "gui/model/DynamicReadouts.h"
#include "gui/model/GraphInteraction.h"
#include "gui/model/NodeFace.h"
#include "analysis/MixProblemDetector.h"
#include "dsp/SharedCascade.h"
#include "plugin/InstanceBus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class KelvoEQAudioProcessor;

/** The frequency-response display at the centre of the editor: the pre and post spectra, every enabled
    band's own curve, the composite curve, the live movement of dynamic bands, the other instances'
    bands, the band nodes and the keyboard strip, repainted every 16 ms while anything they show moves.

    It only reads: the bands as the parameters set them (BandDisplayModel, so it shows and takes every
    edit whether or not audio runs), the engine's published dynamic gains and the analysers (their
    getters are safe from this thread), a few parameters through their raw values, and the instance
    bus's list of siblings under its lock. */
class EQGraphComponent : public juce::Component, public MarkSource, private juce::Timer
{
public:
    explicit EQGraphComponent(KelvoEQAudioProcessor& p);
    ~EQGraphComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** Every text, dot and separating line of the current picture, where paint puts it. */
    void addMarks(DrawnMarks&) const override;

    /** A click in the problem bar near a flagged zone adds that zone's corrective Bell at the first free
        band and selects it, as one undo step; where a band already is that Bell, it selects that band
        instead. True when it did either. Zones with no finding ignore clicks. */
    bool clickProblemBar(juce::Point<float> position);

    /** Runs the mix-problem detector on the output's current spectrum and meters (every sixth tick). */
    void analyseProblems();

    /** One tick of the graph's frame timer: the detector when due, and a repaint when the picture
        changed or moves with the clock. */
    void tick() { timerCallback(); }

    const MixProblemDetector& getProblems() const noexcept { return problems; }

    // Pointer and key events go to the interaction model; the graph mirrors its state for painting.
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed(const juce::KeyPress&) override;

    /** Makes a band the selected one and reports it through onBandSelected afterwards. */
    void setSelectedBand(int band);
    /** Opens the band's context menu at a screen position; the chosen action runs when it closes. */
    void showBandMenu(int band, juce::Point<int> screenPosition);
    /** The popup menu of a band's current settings, with the model's ids. */
    juce::PopupMenu createBandMenu(int band) const;

    GraphInteraction& getInteraction() noexcept { return interaction; }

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

    /** The background, plot, scale and plot frame never change between frames at a given size, so they
        are drawn once into an image in device pixels; each frame is composed over a copy of it off the
        window (see ComposedFrame) and copied to the window once. Off draws everything directly into
        the window every frame (for comparing the two). */
    void setStaticLayerCaching(bool shouldCache) { cacheStaticLayer = shouldCache; }

    /** Bands whose curves held still since the last frame (coefficients, colour and highlight the same)
        are drawn once into device-pixel layers, one for each run of neighbouring still bands, and copied
        from there; a moving band between them is drawn directly, so the stacking order stays. Each node
        is kept the same way while its place and look stay the same, and so are the dynamic bands' zones
        while their settings do. The copy differs from a direct draw only by the rounding of blending the
        fills and strokes into a layer first (a level or two here and there). */
    void setBandLayerCaching(bool shouldCache) { cacheBandLayers = shouldCache; }

    /** What the editor draws over the graph that does not change at a given size (its vignette): the graph
        asks for it once per placement, as a drawing in its device pixels that the finisher draws into and
        returns the part it drew (in the editor's terms), keeps it in strips and blends it into every
        composed frame, where that costs a fraction of drawing it over the window. The editor calls
        invalidateOverlay() when what it draws changes. */
    using OverlayFinisher = std::function<juce::RectangleList<int>(juce::Image& drawing, const DevicePlacement&)>;
    void setOverlayFinisher(OverlayFinisher finisher);
    void invalidateOverlay() { overlayPlacement.reset(); }
    /** What the finisher reported for the overlay the last paint blended in; nothing when that paint drew
        directly. The editor leaves that part out of what it draws over the graph. */
    const juce::RectangleList<int>& getOverlayArea() const noexcept { return shownOverlayArea; }

    SpectrumDisplay& getSpectrum() noexcept { return spectrum; }
    juce::TextButton& getGhostButton() noexcept { return ghostButton; }

private:
    void timerCallback() override;

    /** A digest of everything a frame is drawn from that can change without anyone asking for a
        repaint: parameters, spectra, the bands' responses and dynamics, the siblings, the findings. */
    std::uint64_t frameInputsDigest() const;
    /** Whether the picture changes with the clock alone. */
    bool movesWithTheClock() const;

    /** What never changes between frames at a given size: background, plot, scale, frame, keyboard keys. */
    void drawStaticLayer(juce::Graphics&, const GraphGeometry&) const;
    /** Everything else, in paint order, over the static layer. */
    void drawOverStaticLayer(juce::Graphics&, const GraphGeometry&);
    /** The editor's overlay over a composed frame, kept from the finisher's drawing for the placement. */
    void blendOverlay(juce::Image& composed, const DevicePlacement&);

    // Drawing steps, in paint order.
    void drawBackground(juce::Graphics&, const GraphGeometry&) const;
    void drawScale(juce::Graphics&, const GraphGeometry&) const;
    void drawPlotFinish(juce::Graphics&, const GraphGeometry&) const;
    void drawSpectra(juce::Graphics&, const GraphGeometry&);
    void drawBandCurves(juce::Graphics&, const GraphGeometry&);

    /** What a band's curve looks like: it is drawn again only when one of these changed. */
    struct BandLook
    {
        SharedCascade::Snapshot coefficients;
        juce::Colour colour;
        bool highlighted = false;
        bool operator==(const BandLook&) const noexcept;
    };
    /** Neighbouring bands that held still, kept as one layer: which bands, and how each looks. */
    struct BandRunLook
    {
        std::vector<std::pair<int, BandLook>> bands;
        bool operator==(const BandRunLook& o) const { return bands == o.bands; }
    };
    void drawBand(juce::Graphics&, const GraphGeometry&, const BandLook&, const std::vector<double>& magnitudes) const;

    /** A band's magnitude at every pixel column of the plot, for the coefficients given: kept per band
        while they and the size stay, so a still band costs nothing here and the composite curve
        multiplies columns instead of evaluating every band's response again each frame. */
    const std::vector<double>& bandMagnitudes(int band, const SharedCascade::Snapshot&, const GraphGeometry&);
    struct BandColumns
    {
        SharedCascade::Snapshot coefficients;
        juce::Rectangle<int> size;
        std::vector<double> magnitudes;
    };
    void drawCompositeCurve(juce::Graphics&, const GraphGeometry&);
    void drawDynamicCurves(juce::Graphics&, const GraphGeometry&) const;
    void drawDynamicZones(juce::Graphics&, const GraphGeometry&);

    /** What a dynamic band's zone looks like; the gain-reduction read-out, which follows the audio, is
        drawn over the zones on every frame. */
    struct ZoneLook
    {
        int band = -1;
        juce::Colour colour;
        float frequency = 0, q = 0, gain = 0, threshold = 0;
        bool operator==(const ZoneLook& o) const noexcept
        {
            return band == o.band && colour == o.colour && frequency == o.frequency && q == o.q && gain == o.gain &&
                   threshold == o.threshold;
        }
    };
    struct ZonesLook
    {
        std::vector<ZoneLook> zones;
        bool operator==(const ZonesLook& o) const { return zones == o.zones; }
    };
    void drawDynamicZone(juce::Graphics&, const GraphGeometry&, const ZoneLook&);

    /** The dynamic bands' readouts, placed around each other and the graph's other labels. */
    struct DynamicReadout
    {
        int band;
        float reduction;
        DynamicReadoutLayout::Readouts places;
        Lettering gainText, reductionText;
    };
    std::vector<DynamicReadout> dynamicReadouts(const GraphGeometry&) const;
    /** The readouts' places for the zones and labels they were last worked out for. */
    struct ReadoutPlaces
    {
        std::vector<DynamicReadoutLayout::Zone> zones;
        std::vector<juce::Rectangle<float>> avoid;
        juce::Rectangle<float> plot;
        std::vector<DynamicReadoutLayout::Readouts> places;
    };
    mutable ReadoutPlaces readoutPlaces;
    void drawDynamicReadouts(juce::Graphics&, const GraphGeometry&) const;
    /** The analyser's level scale at the plot's right edge, shown while a dynamic band's threshold is
        drawn against it; empty without dynamic bands. */
    std::vector<Lettering> analyserScale(const GraphGeometry&) const;
    bool anyDynamicBand() const;
    const juce::Path& dashedZeroLine(const GraphGeometry&);
    void drawLinkedInstances(juce::Graphics&, const GraphGeometry&);

    /** What the other instances' markers look like: each one's bypass and bands, and the badge. */
    struct LinkedLook
    {
        std::vector<std::pair<bool, std::array<InstanceBus::InstanceSnapshot::Band, InstanceBus::InstanceSnapshot::kNumBands>>> instances;
        juce::String badge;
        bool operator==(const LinkedLook&) const;
    };
    void drawPointerReadout(juce::Graphics&, const GraphGeometry&) const;
    /** The pointer read-out's box and text; nothing while it is not shown. */
    std::optional<std::pair<juce::Rectangle<float>, Lettering>> pointerReadout(const GraphGeometry&) const;
    void drawNodes(juce::Graphics&, const GraphGeometry&);

    /** What a band's node looks like apart from a dynamic band's breathing ring. */
    struct NodeLook
    {
        int band = -1;
        juce::Colour colour;
        juce::Point<float> centre;
        float radius = 0.0f;
        bool highlighted = false, dynamic = false, external = false, solo = false;
        int channelMode = 0;
        bool operator==(const NodeLook& o) const noexcept
        {
            return band == o.band && colour == o.colour && centre == o.centre && radius == o.radius &&
                   highlighted == o.highlighted && dynamic == o.dynamic && external == o.external && solo == o.solo &&
                   channelMode == o.channelMode;
        }
    };
    /** How band j's node looks now (it must be enabled). */
    NodeLook nodeLookOf(int band, const GraphGeometry&) const;
    void drawNode(juce::Graphics&, const NodeLook&) const;
    void addNodeMarks(DrawnMarks&, const NodeLook&) const;

    /** A zone's marker in the problem bar: its dot, the glow of a flagged zone, and its name beside it. */
    struct ProblemMarker
    {
        juce::Rectangle<float> dot, glow;
        Lettering name;
        int level;
    };
    std::vector<ProblemMarker> problemMarkers(const GraphGeometry&) const;
    Lettering problemWarning(const GraphGeometry&) const;
    void drawProblemBar(juce::Graphics&, const GraphGeometry&) const;
    /** The keyboard strip's keys, part of the unchanging layer; drawKeyboard() puts the band markers and
        the frame over them on every frame. */
    void drawKeyboardKeys(juce::Graphics&, const GraphGeometry&) const;
    void drawKeyboard(juce::Graphics&, const GraphGeometry&) const;
    void drawLasso(juce::Graphics&) const;
    void drawInfoBox(juce::Graphics&, const GraphGeometry&) const;
    void drawPhaseFixBadge(juce::Graphics&, const GraphGeometry&) const;

    /** The level and frequency scale's labels. */
    std::vector<Lettering> scaleLabels(const GraphGeometry&) const;
    /** The octave names on the keyboard's C keys, each only where it fits its key. */
    std::vector<Lettering> keyboardLabels(const GraphGeometry&) const;
    /** The white keys' left edges, as drawn. */
    std::vector<juce::Rectangle<float>> keyboardKeyEdges(const GraphGeometry&) const;
    /** The selected band's info box and its texts; nothing while it is not shown. */
    std::optional<std::pair<juce::Rectangle<float>, std::vector<Lettering>>> infoBox(const GraphGeometry&) const;
    /** The boxes standing over the plot: the GHOST button, and while shown the linked instances' badge,
        the info box and the Phase Fix badge. Readouts keep clear of them. */
    std::vector<juce::Rectangle<float>> overlayBoxes(const GraphGeometry&) const;
    static juce::Rectangle<float> linkedBadgeBox(const GraphGeometry&);
    static juce::Rectangle<float> phaseFixBadgeBox(const GraphGeometry&);

    void connectInteraction();
    GraphInteraction::Nodes currentNodes() const;
    /** Copies the interaction model's state into the members paint reads. */
    void mirrorInteraction();
    /** The dragging hand over a node, the plain pointer elsewhere. */
    void updateMouseCursor();
    static GraphInteraction::Keys keysOf(const juce::MouseEvent&);

    float rawParameter(const juce::String& id) const;
    float bandParameter(int band, const char* key) const;

    /** The bands as drawn and hit: the parameters' settings, whether or not audio runs. */
    const EQProcessor& bands() const { return shownBands.bands(); }

    KelvoEQAudioProcessor& processor;
    // Brought onto the parameters when they change and on each tick (mutable: looking is what updates it).
    mutable BandDisplayModel shownBands;
    SpectrumDisplay spectrum;
    MixProblemDetector problems;
    int ticksSinceAnalysis = 0;
    std::optional<std::uint64_t> requestedDigest;
    juce::TextButton ghostButton{"GHOST"};
    GraphInteraction interaction;

    bool cacheStaticLayer = true;
    bool cacheBandLayers = true;
    // Each frame is composed off the window from the static layer up; while a paint composes one, the
    // image it draws into, which the layers kept in strips blend into directly.
    ComposedFrame frame;
    juce::Image* composedFrame = nullptr;

    OverlayFinisher overlayFinisher;
    std::optional<DevicePlacement> overlayPlacement;
    DeviceStrips overlay;
    juce::RectangleList<int> overlayArea, shownOverlayArea;

    // Indexed by the first band of the run; the look each band had on the last frame tells still from moving.
    std::array<StillLayer<BandRunLook>, 24> bandRuns;
    std::array<std::optional<BandLook>, 24> lastBandLooks;
    // Frames since each band's look last changed. A dynamic band following the audio can hold still for
    // a frame or two between moves; counting it as still then would rebuild the runs around it each time.
    static constexpr int framesToSettle = 30;
    std::array<int, 24> framesSinceBandChange{};
    std::array<BandColumns, 24> bandColumns;
    std::vector<double> compositeScratch, compositeColumns;
    StillLayer<ZonesLook> zoneLayer;
    StillLayer<LinkedLook> linkedLayer;

    std::array<StillLayer<NodeLook>, 24> nodeSprites;

    juce::Path zeroLineDashes;
    juce::Rectangle<int> zeroLineSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQGraphComponent)
};
