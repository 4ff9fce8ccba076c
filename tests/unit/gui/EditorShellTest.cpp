#include "EditorInputSupport.h"
#include "gui/editor/EditorFrame.h"
#include "gui/editor/EditorLayout.h"
#include "gui/theme/FilmGrain.h"
#include "plugin/ParameterEdit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editortest;

namespace
{
struct LayoutCase
{
    int width, height;
    double scale, dx, dy;
    juce::Rectangle<int> graphArea;
    // The master check card on the window: it scales with the window from its 460 x 340 at the default
    // size, centred on the graph on whole pixels.
    juce::Rectangle<float> masterCheck;
};

const LayoutCase kLayouts[]{
    {1400, 820, 1400.0 / 1200.0, 0.0, 1.5, {0, 67, 1195, 530}, {367, 162, 460, 340}},
    // 340.5 rounds to the even 340.
    {900, 525, 0.75, 0.0, 0.0, {0, 42, 768, 340}, {236, 102, 460 * 0.75f / (7.0f / 6.0f), 340 * 0.75f / (7.0f / 6.0f)}},
    {2400, 1400, 2.0, 0.0, 0.0, {0, 112, 2048, 908}, {629, 274, 460 * 2.0f / (7.0f / 6.0f), 340 * 2.0f / (7.0f / 6.0f)}},
};


juce::String sizeName(const LayoutCase& c)
{
    return juce::String(c.width) + "x" + juce::String(c.height);
}
} // namespace

TEST(EditorLayout, ScalesTheDesignSpaceIntoTheWindow)
{
    for (const auto& c : kLayouts)
    {
        const auto layout = EditorLayout::forWindow(c.width, c.height);
        EXPECT_DOUBLE_EQ(layout.scale, c.scale) << sizeName(c);
        EXPECT_DOUBLE_EQ(layout.dx, c.dx) << sizeName(c);
        EXPECT_DOUBLE_EQ(layout.dy, c.dy) << sizeName(c);
        EXPECT_EQ(layout.graphArea, c.graphArea) << sizeName(c);
        expectNear(layout.masterCheckArea, c.masterCheck, sizeName(c));
    }
}

TEST(EditorShell, PanelsAndOverlayTakeTheirPlacesAtEverySize)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    EXPECT_EQ(editor.getWidth(), 1400);
    EXPECT_EQ(editor.getHeight(), 820);

    for (const auto& c : kLayouts)
    {
        editor.setSize(c.width, c.height);
        auto& graph = editor.getGraph();
        // Panels keep their design bounds and are scaled by the transform.
        EXPECT_EQ(graph.getBounds(), juce::Rectangle<int>(0, 56, 1024, 454)) << sizeName(c);
        EXPECT_EQ(editor.getBandPanel().getBounds(), juce::Rectangle<int>(0, 510, 1200, 190));
        EXPECT_EQ(editor.getMeterPanel().getBounds(), juce::Rectangle<int>(1024, 56, 176, 454));
        EXPECT_EQ(editor.getTopBar().getBounds(), juce::Rectangle<int>(0, 0, 1200, 56));
        const auto onScreen = graph.getBounds().toFloat().transformedBy(graph.getTransform());
        EXPECT_NEAR(onScreen.getX(), (float)c.graphArea.getX(), 0.5f) << sizeName(c);
        EXPECT_NEAR(onScreen.getY(), (float)c.graphArea.getY(), 0.5f) << sizeName(c);
        EXPECT_NEAR(onScreen.getWidth(), (float)c.graphArea.getWidth(), 0.5f) << sizeName(c);
        EXPECT_NEAR(onScreen.getHeight(), (float)c.graphArea.getHeight(), 0.5f) << sizeName(c);
        auto& card = editor.getMasterCheck();
        EXPECT_EQ(card.getBounds(), juce::Rectangle<int>(0, 0, 460, 340)) << sizeName(c);
        expectNear(card.getBounds().toFloat().transformedBy(card.getTransform()), c.masterCheck, sizeName(c));
        EXPECT_EQ(editor.getGrain().getBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));
    }
}

namespace
{
// At every size: the editor drawn directly, then from its caches once they are built, differs by no
// more than 8 levels anywhere and by more than `level` on under `share` of the pixels.
void expectCachesKeepThePicture(KelvoEQAudioProcessorEditor& editor, const std::function<void(bool)>& setCaching,
                                int level, double share)
{
    for (const auto& c : kLayouts)
    {
        editor.setSize(c.width, c.height);
        setCaching(false);
        const auto direct = snapshot(editor);
        setCaching(true);
        snapshot(editor); // a look is seen once before its layer is built
        snapshot(editor);
        const auto cached = snapshot(editor);
        const auto histogram = differenceHistogram(direct, cached);
        EXPECT_EQ(pixelsAbove(histogram, 8), 0) << sizeName(c);
        EXPECT_LT((double)pixelsAbove(histogram, level) / (c.width * c.height), share) << sizeName(c);
    }
}
} // namespace

// The graph is composed off the window over a copy of its unchanging layer, and copied to the window
// once; that must keep the picture of drawing it directly, at every size (whole and fractional offsets
// and scales). Text drawn into the frame rather than the window can land a level or two differently on
// a few anti-aliased pixels (the renderer's glyph cache), and the keyboard's key gradients, evaluated
// against the frame's origin, may round a level differently; nothing more.
TEST(EditorShell, ComposedGraphFrameKeepsThePicture)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    editor.getGraph().setBandLayerCaching(false);
    expectCachesKeepThePicture(editor, [&](bool on) { editor.getGraph().setStaticLayerCaching(on); }, 2, 0.0002);
}

// Bands whose curves and nodes did not change are copied from layers in device pixels: the picture stays
// that of drawing them, up to the rounding of blending a curve's fill and strokes into its layer first, which adds
// up over 24 overlapping bands to a few levels at most. Every band type and a selected band, at every size
// (dynamic bands breathe with the clock, so they stay out).
TEST(EditorShell, CachedBandLayersKeepThePicture)
{
    juce::StringPairArray values;
    for (int b = 0; b < 24; ++b)
    {
        values.set(KelvoEQAudioProcessor::bandID(b, "on"), "1");
        values.set(KelvoEQAudioProcessor::bandID(b, "type"), juce::String(b % 8));
        values.set(KelvoEQAudioProcessor::bandID(b, "gain"), juce::String((b * 7) % 13 - 6));
    }
    auto processor = makeProcessor(values);
    KelvoEQAudioProcessorEditor editor(*processor);
    expectCachesKeepThePicture(editor, [&](bool on) { editor.getGraph().setBandLayerCaching(on); }, 4, 0.005);
}

// The top bar and the band panel are copied from device-pixel caches that also hold the window's overlay
// over most of their area; the window must look as when everything is drawn directly, at every size. The
// copies and the overlay kept in them give the same pixels, up to a level; text drawn into a layer rather
// than the window can land a little differently (the renderer's glyph cache depends on what was drawn
// before), which moves a few anti-aliased edges by a few levels.
TEST(EditorShell, CachedPanelsKeepThePicture)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    expectCachesKeepThePicture(editor, [&](bool on) { editor.setPanelCaching(on); }, 1, 0.002);
}

TEST(EditorShell, SizeLimitsAndAspectRatio)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    auto* limits = editor.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 900);
    EXPECT_EQ(limits->getMinimumHeight(), 525);
    EXPECT_EQ(limits->getMaximumWidth(), 2400);
    EXPECT_EQ(limits->getMaximumHeight(), 1400);
    EXPECT_NEAR(limits->getFixedAspectRatio(), 1400.0 / 820.0, 1e-9);
    EXPECT_TRUE(editor.isResizable());
}

TEST(EditorShell, GrainIsTheSameForTheSameSizeAndSparse)
{
    const auto a = FilmGrain::create(640, 400);
    const auto b = FilmGrain::create(640, 400);
    EXPECT_TRUE(identical(a, b));
    EXPECT_TRUE(FilmGrain::create(0, 400).isNull());

    int bright = 0, faint = 0, dark = 0, clear = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto c = a.getPixelAt(x, y);
            if (c.getAlpha() == 0)
                ++clear;
            else if (c.getRed() < 10)
                ++dark;
            else if (c.getAlpha() == 0x0d)
                ++bright;
            else
                ++faint;
        }
    const double n = 640.0 * 400.0;
    EXPECT_NEAR(bright / n, 0.02, 0.005);
    EXPECT_NEAR(faint / n, 0.04, 0.005);
    EXPECT_NEAR(dark / n, 0.03, 0.005);
    EXPECT_NEAR(clear / n, 0.91, 0.01);

    // A reopened editor starts the texture anew from the seed.
    auto processor = makeProcessor();
    juce::Image first;
    {
        KelvoEQAudioProcessorEditor editor(*processor);
        first = editor.getGrain().createCopy();
    }
    KelvoEQAudioProcessorEditor reopened(*processor);
    EXPECT_TRUE(identical(first, reopened.getGrain()));
}

TEST(EditorShell, OpenEditorGatesTheAnalysis)
{
    auto processor = makeProcessor();
    EXPECT_FALSE(processor->editorOpen.load());
    {
        KelvoEQAudioProcessorEditor editor(*processor);
        EXPECT_TRUE(processor->editorOpen.load());
    }
    EXPECT_FALSE(processor->editorOpen.load());
}

TEST(EditorShell, FirstTimerTickRestoresTheDefaultSizeOnce)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    editor.setSize(1000, 586); // what a host might restore on opening
    editor.timerCallback();
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1400, 820));
    editor.setSize(1000, 586);
    editor.timerCallback();
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1000, 586));
}

TEST(EditorShell, MasterCheckShowsOverTheGraphAndHides)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    auto& card = editor.getMasterCheck();
    EXPECT_FALSE(card.isVisible());
    EXPECT_TRUE(card.isAlwaysOnTop());

    editor.getTopBar().onMasterCheck(true);
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.getBoundsInParent(), juce::Rectangle<int>(367, 162, 460, 340));
    EXPECT_EQ(editor.getIndexOfChildComponent(&card), editor.getNumChildComponents() - 1);
    editor.getTopBar().onMasterCheck(true);
    EXPECT_TRUE(card.isVisible());
    editor.getTopBar().onMasterCheck(false);
    EXPECT_FALSE(card.isVisible());
}

TEST(EditorShell, GraphSelectionReachesTheBandPanelAfterwards)
{
    auto processor = makeProcessor();
    auto editor = std::make_unique<KelvoEQAudioProcessorEditor>(*processor);
    EXPECT_EQ(editor->getBandPanel().getSelectedBand(), 0);
    editor->getGraph().onBandSelected(7);
    EXPECT_EQ(editor->getBandPanel().getSelectedBand(), 0); // delivered asynchronously
    deliverPendingMessages();
    EXPECT_EQ(editor->getBandPanel().getSelectedBand(), 7);

    // A selection still queued when the editor closes is dropped.
    editor->getGraph().onBandSelected(9);
    editor.reset();
    deliverPendingMessages();
}

// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (Cmd on macOS) reach the editor from wherever the focus is when the
// control there does not use them, and undo or redo one named step; other combinations pass on.
TEST(EditorShell, UndoKeysWorkFromAnyControl)
{
    auto processor = makeProcessor(allBandsOff());
    KelvoEQAudioProcessorEditor editor(*processor);
    auto& undo = processor->undoManager;
    processor->apvts.copyState();
    undo.clearUndoHistory();
    for (float gain : {1.0f, 2.0f, 3.0f})
        ParameterEdit::setOnce(processor->apvts, undo, "Output " + juce::String(gain), "outGain", gain);
    const auto outGain = [&] { return processor->apvts.getRawParameterValue("outGain")->load(); };

    const auto command = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    auto& slider = *editor.getBandPanel().getChildren().getFirst();
    const struct
    {
        const char* name;
        juce::Component& focused;
        juce::KeyPress key;
        bool used;
        float gainAfter;
    } cases[]{
        {"Ctrl+Z on the graph", editor.getGraph(), juce::KeyPress('z', command, 0), true, 2.0f},
        {"Ctrl+Z (capital) in the band panel", slider, juce::KeyPress('Z', command, 0), true, 1.0f},
        {"Ctrl+Shift+Z on the top bar's button", editor.getTopBar().getUndoButton(), juce::KeyPress('Z', command | shift, 0), true, 2.0f},
        {"Ctrl+Y on the editor", editor, juce::KeyPress('y', command, 0), true, 3.0f},
        {"Ctrl+Y with nothing left to redo", editor.getMeterPanel(), juce::KeyPress('y', command, 0), true, 3.0f},
        {"Ctrl+Shift+Y", editor.getGraph(), juce::KeyPress('y', command | shift, 0), false, 3.0f},
        {"Ctrl+Alt+Z", editor.getGraph(), juce::KeyPress('z', command | alt, 0), false, 3.0f},
        {"Z alone", editor.getGraph(), juce::KeyPress('z'), false, 3.0f},
        {"Shift+Z", editor.getGraph(), juce::KeyPress('Z', shift, 0), false, 3.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(pressKey(c.focused, c.key), c.used) << c.name;
        EXPECT_FLOAT_EQ(outGain(), c.gainAfter) << c.name;
    }
    EXPECT_EQ(undoSteps(undo), (juce::StringArray{"Output 1", "Output 2", "Output 3"}));
}

// A wheel movement on the graph stays one step until the wheel rests; Ctrl+Z meanwhile takes back that
// movement, not the step before it.
TEST(EditorShell, UndoKeyTakesBackAWheelMovementStillInProgress)
{
    juce::StringPairArray values = allBandsOff();
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"b4_on", "1"}, {"b4_freq", "1000"}, {"b4_q", "1"}})
        values.set(key, value);
    auto processor = makeProcessor(values);
    KelvoEQAudioProcessorEditor editor(*processor);
    auto& graph = editor.getGraph();
    auto& undo = processor->undoManager;
    processor->apvts.copyState();
    undo.clearUndoHistory();
    ParameterEdit::setOnce(processor->apvts, undo, "Output", "outGain", 2.0f);

    const auto& mapping = graph.getInteraction().getMapping();
    wheel(graph, {mapping.xForFrequency(1000.0), mapping.yForLevel(graph.nodeLevel(4))}, 0.2f);
    const auto q = [&] { return processor->apvts.getRawParameterValue("b4_q")->load(); };
    ASSERT_NEAR(q(), 1.3f, 1.0e-4f);

    EXPECT_TRUE(pressKey(graph, juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ(q(), 1.0f);
    EXPECT_FLOAT_EQ(processor->apvts.getRawParameterValue("outGain")->load(), 2.0f);
    EXPECT_EQ(undo.getRedoDescription(), "Change Q");
}

// Whole-editor pictures at three sizes, compared with reference images (see expectMatchesReference).
TEST(EditorShell, MatchesTheReferencePictures)
{
    struct Picture
    {
        const char* name;
        int width, height;
        juce::StringPairArray parameters;
        bool siblings;
    };
    juce::StringPairArray shaped;
    const std::pair<const char*, const char*> shape[]{
        {"b3_on", "1"},     {"b3_freq", "180"},  {"b3_gain", "-5"},  {"b3_q", "1.4"},      {"b8_on", "1"},
        {"b8_type", "2"},   {"b8_freq", "6000"}, {"b8_gain", "4"},   {"b12_on", "1"},      {"b12_chan", "3"},
        {"b12_freq", "2500"}, {"b12_gain", "3"}, {"b15_on", "1"},    {"b15_type", "5"},    {"b15_freq", "900"},
        {"b16_on", "1"},    {"b16_solo", "0"},   {"b16_freq", "12000"}, {"b16_gain", "-8"}, {"phaseFix", "1"}};
    for (const auto& [id, value] : shape)
        shaped.set(id, value);

    const Picture pictures[]{{"editor-default-1400x820.png", 1400, 820, {}, false},
                             {"editor-shaped-900x525.png", 900, 525, shaped, false},
                             {"editor-linked-2400x1400.png", 2400, 1400, shaped, true}};

    for (const auto& picture : pictures)
    {
        auto processor = makeProcessor(picture.parameters);
        if (picture.siblings)
        {
            InstanceBus::InstanceSnapshot sibling;
            for (int b = 0; b < 4; ++b)
                sibling.bands[(size_t)b] = {true, b, 100.0f * std::pow(4.0f, (float)b), 2.0f * (float)b - 3.0f, 1.0f, b == 2};
            auto bypassed = sibling;
            bypassed.bypassed = true;
            addSiblings(*processor, {sibling, bypassed});
        }
        KelvoEQAudioProcessorEditor editor(*processor);
        editor.setSize(picture.width, picture.height);
        expectMatchesReference(snapshot(editor), picture.name);
    }
}

// A window manager that imposes its own size answers each aspect-ratio correction with its size again;
// the editor must notice the standoff and give way, but a person dragging a corner, or sizes that come
// back now and then, must keep the aspect ratio.
TEST(EditorShell, AspectRatioGivesWayOnlyToAStandoff)
{
    const juce::Point<int> forced(1598, 936), corrected(1592, 932);
    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::Point<int>, juce::uint32>> sizes;
        bool standoff;
    };
    std::vector<Case> cases;
    Case fight{"two sizes traded 30 times a second", {}, true};
    for (juce::uint32 n = 0; n < 16; ++n)
        fight.sizes.push_back({n % 2 == 0 ? forced : corrected, 1000 + 33 * n});
    cases.push_back(fight);
    Case drag{"a corner dragged", {}, false};
    for (int n = 0; n < 120; ++n)
        drag.sizes.push_back({{900 + 4 * n, 525 + 2 * n + (n % 3)}, (juce::uint32)(16 * n)});
    cases.push_back(drag);
    Case jitter{"a hand going back and forth by a pixel", {}, false};
    for (int n = 0; n < 8; ++n)
        jitter.sizes.push_back({n % 2 == 0 ? forced : corrected, (juce::uint32)(400 * n)});
    cases.push_back(jitter);

    for (const auto& c : cases)
    {
        ResizeStandoff standoff;
        bool found = false;
        for (const auto& [size, ms] : c.sizes)
            found = standoff.noteSize(size, ms) || found;
        EXPECT_EQ(found, c.standoff) << c.name;
    }

    // In the editor: the standoff releases the aspect ratio, and the design still fits the window.
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    // A window manager answers within a frame; the clock steps by that, however slowly this machine
    // (or a sanitizer build) lays the editor out.
    juce::uint32 nowMs = 5000;
    editor.resizeClock = [&nowMs] { return nowMs; };
    for (int n = 0; n < 16; ++n, nowMs += 33)
        editor.setSize(n % 2 == 0 ? forced.x : corrected.x, n % 2 == 0 ? forced.y : corrected.y);
    EXPECT_EQ(editor.getConstrainer()->getFixedAspectRatio(), 0.0);
    editor.setSize(forced.x, forced.y);
    const auto graph = editor.getGraph().getBounds().toFloat().transformedBy(editor.getGraph().getTransform());
    EXPECT_TRUE(editor.getLocalBounds().toFloat().contains(graph));
}

// The frame's vignette darkens towards the window's edges without an edge of its own: along rows through
// the middle and through the band panel, neighbouring pixels differ by a couple of alpha levels at most
// (a flat-tinted border jumped by 71 at its inner edge, a lighter rectangle over the graph and the band
// panel), the middle is clear and the corners are dark.
TEST(EditorShell, VignetteFadesWithoutAnEdge)
{
    for (const auto& c : kLayouts)
    {
        juce::Image overlay(juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g(overlay);
            EditorFrame::paint(g, (float)c.width, (float)c.height);
        }
        auto alpha = [&](int x, int y) { return (int)overlay.getPixelAt(x, y).getAlpha(); };
        // Clear of the glow ring and the bezel along the edges.
        const int margin = 20;
        for (int y : {c.height / 2, c.height * 4 / 5})
        {
            int steepest = 0;
            for (int x = margin; x + 1 < c.width - margin; ++x)
                steepest = juce::jmax(steepest, std::abs(alpha(x + 1, y) - alpha(x, y)));
            EXPECT_LE(steepest, 2) << sizeName(c) << " row " << y;
        }
        EXPECT_EQ(alpha(c.width / 2, c.height / 2), 0) << sizeName(c);
        EXPECT_GT(alpha(margin, margin), 0x40) << sizeName(c);
    }
}
