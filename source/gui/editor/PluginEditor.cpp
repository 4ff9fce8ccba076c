#include "gui/editor/PluginEditor.h"
#include "gui/paint/DeviceLayer.h"
#include "gui/editor/EditorFrame.h"
#include "gui/editor/EditorLayout.h"
#include "gui/theme/EmbeddedFonts.h"
#include "gui/theme/FilmGrain.h"
#include "gui/theme/KelvoColours.h"
#include "plugin/PluginProcessor.h"

KelvoEQAudioProcessorEditor::KelvoEQAudioProcessorEditor(KelvoEQAudioProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p), topBar(p), graph(p), meters(p), bandPanel(p), masterCheck(p)
{
    EmbeddedFonts::makeDefault();
    setLookAndFeel(&lookAndFeel);
    processor.editorOpen = true;

    // The top bar and the band panel change only when a control does; between those repaints they are
    // copied from device-pixel caches rather than drawn again with every frame of the graph next to them.
    // They also keep the window's overlay over most of their area, which then costs nothing per frame.
    setPanelCaching(true);
    addAndMakeVisible(topBar);
    addAndMakeVisible(graph);
    addAndMakeVisible(meters);
    addAndMakeVisible(bandPanel);

    tooltipWindow = std::make_unique<juce::TooltipWindow>(this);

    // The card sits over the graph, which repaints every frame; the card itself changes only with its
    // numbers, so it is copied from its own drawing between those changes.
    masterCheck.setCachedComponentImage(new DevicePixelCache(masterCheck));
    masterCheck.setAlwaysOnTop(true);
    addChildComponent(masterCheck);

    // The graph reports selections from inside its mouse handling; the panel follows once that is done.
    graph.onBandSelected = [safeThis = juce::Component::SafePointer<KelvoEQAudioProcessorEditor>(this)](int band) {
        juce::MessageManager::callAsync([safeThis, band] {
            if (safeThis != nullptr)
                safeThis->bandPanel.setSelectedBand(band);
        });
    };
    bandPanel.setSelectedBand(graph.selectedBand);
    topBar.onMasterCheck = [this](bool shouldShow) { showMasterCheck(shouldShow); };
    // The buttons take the same way as the keys.
    topBar.getUndoButton().onClick = [this] { undo(); };
    topBar.getRedoButton().onClick = [this] { redo(); };
    // The graph repaints with every frame; the window's vignette over it is blended into its composed
    // frame from a drawing made once per size, rather than drawn over it each time.
    // The GHOST button and the master check card are drawn over the graph's frame, so the vignette over
    // them is left to the window.
    graph.setOverlayFinisher([this](juce::Image& drawing, const DevicePlacement& placement) {
        juce::RectangleList<int> over;
        for (const auto* child : std::initializer_list<const juce::Component*>{&graph.getGhostButton(), &masterCheck})
            if (child->isVisible())
                over.add(getLocalArea(child->getParentComponent(), child->getBoundsInParent().toFloat())
                             .getSmallestIntegerContainer()
                             .expanded(1));
        return bakeOverlay(graph, drawing, placement, over);
    });

    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, 1920, 1120);
    if (auto* limits = getConstrainer())
    {
        limits->setFixedAspectRatio((double)defaultWidth / (double)defaultHeight);
        limits->setMinimumSize(minWidth, minHeight);
        limits->setMaximumSize(maxWidth, maxHeight);
    }
    setSize(defaultWidth, defaultHeight);

    // A click on any part of the window that takes no keys itself (the background, the meters) gives the
    // editor the keyboard focus, so the undo keys work from there too.
    setWantsKeyboardFocus(true);

    startTimer(timerPeriodMs);
}

KelvoEQAudioProcessorEditor::~KelvoEQAudioProcessorEditor()
{
    processor.editorOpen = false;
    stopTimer();
    setLookAndFeel(nullptr);
    tooltipWindow.reset();
}

void KelvoEQAudioProcessorEditor::setPanelCaching(bool shouldCache)
{
    topBarCache = bandPanelCache = nullptr;
    topBar.setCachedComponentImage(nullptr);
    bandPanel.setCachedComponentImage(nullptr);
    if (!shouldCache)
        return;
    topBarCache = new DevicePixelCache(topBar, true);
    bandPanelCache = new DevicePixelCache(bandPanel, true);
    topBar.setCachedComponentImage(topBarCache);
    bandPanel.setCachedComponentImage(bandPanelCache);
    for (auto [panel, cache] : {std::pair<juce::Component*, DevicePixelCache*>{&topBar, topBarCache}, {&bandPanel, bandPanelCache}})
        cache->setFinisher([this, panel = panel](juce::Image& drawing, const DevicePlacement& placement) {
            return bakeOverlay(*panel, drawing, placement).getBounds();
        });
}

void KelvoEQAudioProcessorEditor::showMasterCheck(bool shouldShow)
{
    masterCheck.setVisible(shouldShow);
    graph.invalidateOverlay(); // the card has the window's vignette over it
    graph.repaint();
    if (!shouldShow)
        return;
    masterCheck.toFront(false);
    resized();
    masterCheck.repaint();
}

void KelvoEQAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    // Under a window manager that imposes its own size, the aspect ratio gives way: the editor takes
    // the size it is given and the design sits in it at the largest scale that fits.
    if (resizeStandoff.noteSize({w, h}, resizeClock()))
        if (auto* limits = getConstrainer(); limits != nullptr && limits->getFixedAspectRatio() > 0.0)
            limits->setFixedAspectRatio(0.0);
    if ((grain.isNull() || grain.getWidth() != w || grain.getHeight() != h) && w > 0 && h > 0)
    {
        grain = FilmGrain::create(w, h);
        juce::Image drawing(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics cache(drawing);
            paintBackground(cache);
        }
        // Opaque everywhere, so it is kept without alpha: the renderer then copies it instead of blending
        // it, with the same pixels.
        backgroundCache = drawing.convertedToFormat(juce::Image::RGB);

        // The overlay's gradients cost several times what copying their pixels does, and the overlay is
        // drawn again over the graph and the meters whenever they repaint: it is drawn once per size and
        // kept in strips that leave out its clear middle.
        juce::Image overlay(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics layer(overlay);
            EditorFrame::paint(layer, (float)w, (float)h);
        }
        overlayCache.take(overlay, {});
    }

    graph.invalidateOverlay();
    const auto layout = EditorLayout::forWindow(w, h);
    for (auto* panel : std::initializer_list<juce::Component*>{&topBar, &bandPanel, &meters, &graph})
        panel->setTransform(layout.transform);
    topBar.setBounds(EditorLayout::topBarBounds());
    bandPanel.setBounds(EditorLayout::bandPanelBounds());
    meters.setBounds(EditorLayout::meterBounds());
    graph.setBounds(EditorLayout::graphBounds());
    masterCheck.setTransform(layout.masterCheckTransform);
    masterCheck.setBounds(EditorLayout::masterCheckSize());
}

namespace
{
/** The whole pixels of the editor at least `margin` inside a child panel's edges (panels sit under the
    editor's layout transform, so their edges fall between pixels). */
juce::Rectangle<int> wholePixelsInside(const juce::Component& panel, int margin)
{
    const auto area = panel.getBounds().toFloat().transformedBy(panel.getTransform());
    return juce::Rectangle<int>::leftTopRightBottom((int)std::ceil(area.getX()) + margin, (int)std::ceil(area.getY()) + margin,
                                                    (int)std::floor(area.getRight()) - margin,
                                                    (int)std::floor(area.getBottom()) - margin);
}
} // namespace

void KelvoEQAudioProcessorEditor::paint(juce::Graphics& g)
{
    // The graph, the meters and the two panels cover their whole areas with opaque pixels, so the
    // background under them (short of the partly covered pixels along their edges) is never seen.
    for (const auto* panel : std::initializer_list<const juce::Component*>{&graph, &meters, &topBar, &bandPanel})
        if (const auto hidden = wholePixelsInside(*panel, 1); !hidden.isEmpty())
            g.excludeClipRegion(hidden);

    // The cache holds exactly the pixels of a direct draw at one device pixel per unit; at any other
    // scale the background is drawn at full resolution instead.
    if (backgroundCache.isValid() && std::abs(g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f)
        g.drawImageAt(backgroundCache, 0, 0);
    else
        paintBackground(g);
}

void KelvoEQAudioProcessorEditor::paintBackground(juce::Graphics& g) const
{
    using namespace KelvoColours;
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setGradientFill(juce::ColourGradient(bgTop, w / 2.0f, 0.0f, bgBottom, w / 2.0f, h, false));
    g.fillAll();
    g.setGradientFill(juce::ColourGradient(glow, w / 2.0f, 0.0f, juce::Colours::transparentBlack, w / 2.0f, h / 2.0f, false));
    g.fillAll();
    if (grain.isValid())
        g.drawImageAt(grain, 0, 0);
}

void KelvoEQAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state(g);
    // Where the panels' copies and the graph's frame already hold it.
    for (const auto* cache : {topBarCache, bandPanelCache})
        if (cache == nullptr)
            continue;
        else if (const auto baked = cache->getFinishedArea(); !baked.isEmpty())
            g.excludeClipRegion(baked);
    for (const auto& baked : graph.getOverlayArea())
        g.excludeClipRegion(baked);
    paintOverlay(g);
}

juce::RectangleList<int> KelvoEQAudioProcessorEditor::bakeOverlay(const juce::Component& panel, juce::Image& drawing,
                                                                  const DevicePlacement& placement,
                                                                  const juce::RectangleList<int>& leaveOut) const
{
    // The panel's device origin is its top-left in the editor rounded down only when the editor sits one
    // device pixel per unit on whole pixels: the panel's scale is then its own transform's, and the
    // fraction of a pixel its origin sits off the grid is that of its top-left in the editor.
    const auto area = panel.getBounds().toFloat().transformedBy(panel.getTransform());
    const float ownScale = panel.getTransform().mat00; // the layout only scales evenly and moves
    const juce::Point<float> origin(std::floor(area.getX()), std::floor(area.getY()));
    if (std::abs(placement.scale - ownScale) > 1.0e-5f || std::abs(area.getX() - origin.x - placement.fraction.x) > 1.0e-4f ||
        std::abs(area.getY() - origin.y - placement.fraction.y) > 1.0e-4f)
        return {};

    // Whole pixels at least three inside the panel's edges, clear of the copy's partly covered border, and
    // inside the glow and frame along the window's edges, whose gradient would round differently in the
    // copy: there only the vignette is kept.
    const auto inside = wholePixelsInside(panel, 3).getIntersection(getLocalBounds().reduced(frameInset));
    if (inside.isEmpty())
        return {};
    juce::Graphics g(drawing);
    g.setOrigin(-origin.toInt());
    g.reduceClipRegion(inside);
    for (const auto& omitted : leaveOut)
        g.excludeClipRegion(omitted);
    paintOverlay(g);
    juce::RectangleList<int> baked(inside);
    baked.subtract(leaveOut);
    return baked;
}

void KelvoEQAudioProcessorEditor::paintOverlay(juce::Graphics& g) const
{
    // The kept pixels are those of drawing it at one device pixel per unit; at any other scale it is
    // drawn at full resolution instead.
    if (std::abs(g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f)
        overlayCache.draw(g, DevicePlacement{1.0f, {}, getLocalBounds()});
    else
        EditorFrame::paint(g, (float)getWidth(), (float)getHeight());
}

bool KelvoEQAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto letter = juce::CharacterFunctions::toLowerCase((juce::juce_wchar)key.getKeyCode());
    const bool isUndo = letter == 'z' && !mods.isShiftDown();
    const bool isRedo = (letter == 'z' && mods.isShiftDown()) || (letter == 'y' && !mods.isShiftDown());
    if (!isUndo && !isRedo)
        return false;

    // A text box passes Ctrl+Z on when it has nothing of its own left to undo; the typist still means
    // the text, not the last knob movement.
    if (auto* text = dynamic_cast<juce::TextEditor*>(getCurrentlyFocusedComponent()); text != nullptr && !text->isReadOnly())
        return false;

    if (isUndo)
        undo();
    else
        redo();
    return true;
}

void KelvoEQAudioProcessorEditor::undo()
{
    graph.getInteraction().finishEdits();
    processor.undoManager.undo();
}

void KelvoEQAudioProcessorEditor::redo()
{
    graph.getInteraction().finishEdits();
    processor.undoManager.redo();
}

void KelvoEQAudioProcessorEditor::timerCallback()
{
    // Each call returns at once when it ran less than 130 ms ago.
    processor.instanceBus.publishSnapshot();
    processor.instanceBus.scanOthers();

    // Some hosts restore their own idea of the window size on opening; the editor returns to its
    // default size once.
    if (sizeCheckPending)
    {
        sizeCheckPending = false;
        if (getWidth() != defaultWidth || getHeight() != defaultHeight)
            setSize(defaultWidth, defaultHeight);
    }
}
