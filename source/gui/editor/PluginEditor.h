#pragma once

#include "gui/panels/BandControlPanel.h"
#include "gui/paint/DeviceLayer.h"
#include "gui/graph/EQGraphComponent.h"
#include "gui/theme/KelvoLookAndFeel.h"
#include "gui/panels/MasterCheckPanel.h"
#include "gui/panels/MeterPanel.h"
#include "gui/editor/LabelEditFocus.h"
#include "gui/editor/ResizeStandoff.h"
#include "gui/panels/TopBar.h"
#include "gui/editor/WindowSystemEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KelvoEQAudioProcessor;

/** The plug-in window: the top bar, response graph, meter strip and band panel laid out in a 1200 x 700
    design space scaled to the window, over a grained background and under a gold frame, with the
    master check card floating over the graph.

    Its lifetime gates all analysis in the processor, which only measures while a window exists to show
    the results, and its slow timer drives the instance bus. */
class KelvoEQAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int defaultWidth = 1400;
    static constexpr int defaultHeight = 820;
    static constexpr int minWidth = 900;
    static constexpr int minHeight = 525;
    static constexpr int maxWidth = 2400;
    static constexpr int maxHeight = 1400;
    static constexpr int timerPeriodMs = 350;

    explicit KelvoEQAudioProcessorEditor(KelvoEQAudioProcessor&);
    ~KelvoEQAudioProcessorEditor() override;

    /** The clock the resize standoff reads: the system's in use; a test sets one that cannot be slowed
        down by the machine it runs on. */
    std::function<juce::uint32()> resizeClock = [] { return juce::Time::getMillisecondCounter(); };

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Undo (Ctrl+Z, Cmd+Z on macOS) and redo (with Shift, or Ctrl+Y / Cmd+Y) wherever the keyboard focus is
        in the editor: keys that the focused control does not use itself come up to here. A text box being
        typed into keeps these keys for its own text. */
    bool keyPressed(const juce::KeyPress&) override;

    /** Takes back the last action, or does it again, on the parameters; a movement of the wheel or a drag
        still in progress on the graph ends first, so it is a step of its own. */
    void undo();
    void redo();

    /** The top bar and the band panel are copied from device-pixel caches (see DevicePixelCache) that also
        hold the window's overlay over most of their area; off draws them directly (for comparing). */
    void setPanelCaching(bool shouldCache);

    /** Shows or hides the master check card (the top bar's CHECK button). */
    void showMasterCheck(bool shouldShow);

    TopBar& getTopBar() noexcept { return topBar; }
    EQGraphComponent& getGraph() noexcept { return graph; }
    MeterPanel& getMeterPanel() noexcept { return meters; }
    BandControlPanel& getBandPanel() noexcept { return bandPanel; }
    MasterCheckPanel& getMasterCheck() noexcept { return masterCheck; }
    const juce::Image& getGrain() const noexcept { return grain; }

private:
    void paintBackground(juce::Graphics&) const;
    /** The glow, vignette and gold frame over the whole window. */
    void paintOverlay(juce::Graphics&) const;
    /** Draws the overlay into a drawing of a panel in its device pixels (the panel's own opaque picture,
        or the transparent layer the graph blends into its frames), over the whole pixels well inside it,
        but for an area left out (a child drawn over the panel's frame), and returns those (in the editor's
        coordinates); nothing unless the editor sits one device pixel per unit on whole pixels, where the
        drawing then holds exactly the pixels the overlay would give. paintOverChildren() leaves them out. */
    juce::RectangleList<int> bakeOverlay(const juce::Component& panel, juce::Image& drawing, const DevicePlacement&,
                                         const juce::RectangleList<int>& leaveOut = {}) const;

    // The glow and gold frame reach this far in from the window's edges.
    static constexpr int frameInset = 14;

    bool sizeCheckPending = true;
    ResizeStandoff resizeStandoff;
    juce::Image grain;
    // The background (gradients and grain) as drawn at one device pixel per unit, redrawn on resize:
    // it never changes between frames, and copying it costs a fraction of drawing it.
    juce::Image backgroundCache;
    // The glow, vignette and frame as drawn at one device pixel per unit, redrawn on resize.
    DeviceStrips overlayCache;
    KelvoEQAudioProcessor& processor;
    KelvoLookAndFeel lookAndFeel;
    TopBar topBar;
    EQGraphComponent graph;
    MeterPanel meters;
    BandControlPanel bandPanel;
    MasterCheckPanel masterCheck;
    DevicePixelCache* topBarCache = nullptr;     // owned by the top bar
    DevicePixelCache* bandPanelCache = nullptr;  // owned by the band panel
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // Every frame, before the window is painted, events the window system delivered while the framework
    // was busy elsewhere are handled (see WindowSystemEvents): a size the window manager gave the window as
    // it appeared among them, so the first picture is already laid out for it. Handling them here is what
    // the event loop would have done had it seen them; nothing they lead to closes this editor's window
    // (hosts and the Standalone close it from a message of their own).
    juce::VBlankAttachment windowEvents{this, [] { WindowSystemEvents::dispatchQueued(); }};
    LabelEditFocus labelEditFocus{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvoEQAudioProcessorEditor)
};
