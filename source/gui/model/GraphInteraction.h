#pragma once

#include "gui/model/BandMenuModel.h"
#include "gui/model/GraphMapping.h"
#include "plugin/ParameterEdit.h"
#include "plugin/ParameterTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

/** What editing on the response graph does, without the component: hit testing, selection, single and
    group drags, the rubber band, adding a band, wheel Q, the Delete and Escape keys and the band menu's
    actions. The graph component forwards its events here (positions in component coordinates, times
    in milliseconds) and paints from the state this class exposes.

    Every change is a parameter write inside a ParameterEdit: a drag, a wheel movement, a key or a menu
    choice is one named undo step and one change gesture per parameter it touched. Message thread only. */
class GraphInteraction
{
public:
    /** Where a band's node is drawn: its frequency and the level the graph shows it at. */
    struct Node
    {
        bool enabled = false;
        double frequency = 1000.0;
        double level = 0.0;
    };
    using Nodes = std::array<Node, kNumBands>;
    using NodeSource = std::function<Nodes()>;

    struct Keys
    {
        bool shift = false;
        bool command = false; // Cmd on macOS, Ctrl elsewhere
        bool popup = false;   // the framework's popup-menu click
        bool alt = false;
    };

    enum class Key
    {
        remove, // Delete or Backspace
        escape,
        other
    };

    static constexpr float kHitRadius = 17.0f;
    static constexpr double kDoubleClickGuardMs = 300.0;
    static constexpr double kRepaintIntervalMs = 16.0;
    /** A wheel movement ends after this long without a wheel event. */
    static constexpr double kWheelIdleMs = 300.0;
    static constexpr float kMinQ = 0.1f, kMaxQ = 30.0f;

    GraphInteraction(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager,
                     NodeSource nodes);
    ~GraphInteraction();

    void setMapping(const GraphMapping& newMapping) { mapping = newMapping; }
    const GraphMapping& getMapping() const noexcept { return mapping; }

    /** Called synchronously when a band becomes the selected band; the graph posts it on asynchronously. */
    std::function<void(int band)> onBandSelected;

    int bandAtPoint(juce::Point<float> position) const;
    /** Enables the lowest free band at the position as one undo step; -1 when all bands are in use. */
    int addBandAt(juce::Point<float> position);
    /** Adds a Bell with the given settings at the lowest free band and selects it (one undo step). */
    int addBellAt(juce::Point<float> position, double frequency, double gainDb, double q);
    /** Selects the lowest enabled band that already is this Bell (its type, frequency, gain and Q as the
        parameters hold them after addBellAt), writing nothing; otherwise adds it as addBellAt does. The
        band, or -1 when none matched and all bands are in use. */
    int selectOrAddBellAt(juce::Point<float> position, double frequency, double gainDb, double q);
    void setSelectedBand(int band);

    struct DownResult
    {
        bool openMenu = false; // show the band menu for `band` at the pointer
        int band = -1;
    };
    DownResult pointerDown(juce::Point<float> position, Keys keys);
    /** True when the graph should repaint now (rubber band, throttled to one repaint per 16 ms). */
    bool pointerDrag(juce::Point<float> position, double nowMs);
    void pointerUp();
    void pointerMove(juce::Point<float> position);
    void pointerExit();
    /** The band added, or -1. */
    int doubleClick(juce::Point<float> position, double nowMs);
    /** True when a band's Q was written. */
    bool wheel(juce::Point<float> position, float deltaY, double nowMs);
    /** Ends a wheel movement that has been idle long enough, and finds the node under a pointer that has
        not moved while the nodes did (a band added or moved under it, an undo, automation); call from the
        graph's timer. True when the node under the pointer changed. */
    bool tick(double nowMs);
    /** True when the key was used; false lets the framework pass it on. */
    bool keyPressed(Key key, Keys keys);

    BandMenuModel::BandSettings menuSettings(int band) const;
    void applyMenuChoice(int band, int menuId);
    /** Writes the band's default shape as one undo step; on/off, solo and the dynamic settings stay. */
    void resetBand(int band);

    /** Closes the undo step of a drag or wheel movement still in progress, so an undo takes back that
        movement rather than the step before it. */
    void finishEdits();

    int getSelectedBand() const noexcept { return selectedBand; }
    bool isMultiSelected(int band) const noexcept;
    int getDragBand() const noexcept { return dragBand; }
    int getHoverBand() const noexcept { return hoverBand; }
    juce::Point<float> getLastPointer() const noexcept { return lastPointer; }
    bool isLassoActive() const noexcept { return lassoActive; }
    juce::Rectangle<float> getLassoArea() const noexcept;

private:
    float bandValue(int band, const char* key) const;
    bool isGainType(int band) const;
    void startBandDrag(int band);
    void updateLasso(juce::Point<float> position);
    void dragBands(juce::Point<float> position);
    void endIdleWheelMovement(double nowMs);
    /** The pointer is at `position`: remembers it and which node it is over. */
    void trackPointer(juce::Point<float> position);
    int firstFreeBand() const;
    int bandThatIsBell(double frequency, double gainDb, double q) const;
    /** Enables the lowest free band at the position, then lets `shape` write more, all one undo step. */
    int addBand(juce::Point<float> position, const std::function<void(ParameterEdit&, int band)>& shape);
    void writeNewBand(ParameterEdit& edit, int band, juce::Point<float> position);

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    NodeSource readNodes;
    GraphMapping mapping;

    int selectedBand = 0;
    std::array<bool, kNumBands> multiSelected{};
    int dragBand = -1;
    int hoverBand = -1;
    juce::Point<float> lastPointer{-1.0f, -1.0f};
    bool lassoActive = false;
    juce::Point<float> lassoStart, lassoEnd;

    std::array<double, kNumBands> dragStartFreq{}, dragStartGain{};
    double dragStartLevel = 0.0;
    std::unique_ptr<ParameterEdit> dragEdit;

    std::unique_ptr<ParameterEdit> wheelEdit;
    int wheelBand = -1;
    double lastWheelMs = 0.0;

    double lastRepaintMs = -1.0e12;
    double lastBandAddMs = -1.0e12;

    JUCE_DECLARE_NON_COPYABLE(GraphInteraction)
};
