// Where the editor draws its texts, dots and lines, as every panel reports them from the layout its paint
// uses: no text may cross another text, a dot (lights, glints, knobs) or a line (separators, rules, box
// edges), nor come near the window's frame, at the smallest, the default and the largest window size, in
// a busy editor (dynamic bands with their readouts, channel tags, solo, findings in the problem bar, the
// linked instances' badge, Phase Fix, the pointer read-out, the master check card open).

#include "EditorTestSupport.h"
#include "TestSignals.h"
#include "gui/paint/DrawnMarkCollector.h"
#include "gui/editor/EditorFrame.h"
#include "gui/model/ButtonFace.h"
#include "gui/model/DynamicReadouts.h"
#include "gui/model/NodeFace.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace editortest;

namespace
{
/** Each crossing of a text with another mark, described; texts must not even share a sliver. */
std::vector<std::string> crossings(const DrawnMarks& marks)
{
    std::vector<std::string> found;
    const auto& all = marks.all();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].kind != DrawnMarks::Kind::text)
            continue;
        for (size_t j = 0; j < all.size(); ++j)
        {
            if (j == i || (all[j].kind == DrawnMarks::Kind::text && j < i))
                continue;
            const auto common = all[i].bounds.getIntersection(all[j].bounds);
            if (common.getWidth() > 1.0e-3f && common.getHeight() > 1.0e-3f)
            {
                std::ostringstream out;
                out << "\"" << all[i].name << "\" " << all[i].bounds.toString() << " crosses "
                    << (all[j].kind == DrawnMarks::Kind::text ? "text" : all[j].kind == DrawnMarks::Kind::dot ? "dot" : "line")
                    << " \"" << all[j].name << "\" " << all[j].bounds.toString();
                found.push_back(out.str());
            }
        }
    }
    return found;
}

/** Texts that come within 4 px of the window frame's gold lines (or lie outside them). */
std::vector<std::string> nearTheFrame(const DrawnMarks& marks, juce::Rectangle<float> window)
{
    constexpr float clearance = 4.0f;
    const float inset = EditorFrame::lineInset + clearance;
    juce::Path inside;
    inside.addRoundedRectangle(window.reduced(inset), juce::jmax(0.0f, EditorFrame::cornerRadius - clearance));
    std::vector<std::string> found;
    for (const auto& mark : marks.all())
    {
        const auto b = mark.bounds;
        if (mark.kind == DrawnMarks::Kind::text &&
            !(inside.contains(b.getTopLeft()) && inside.contains(b.getTopRight()) && inside.contains(b.getBottomLeft()) &&
              inside.contains(b.getBottomRight())))
            found.push_back("\"" + mark.name.toStdString() + "\" " + b.toString().toStdString());
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines)
        all += "\n  " + line;
    return all;
}

/** Bands of every kind: dynamic ones (one in mid with a tag, one triggered by the side-chain and soloed,
    one near the top of the range), a side shelf, a cut and a notch. Band 1 is selected. */
juce::StringPairArray busyBands()
{
    auto values = allBandsOff();
    const std::pair<const char*, const char*> settings[]{
        {"b0_on", "1"},     {"b0_type", "0"},   {"b0_freq", "290"},   {"b0_gain", "10"},   {"b0_q", "1.2"},
        {"b0_dyn", "1"},    {"b0_dthr", "-30"}, {"b0_chan", "3"},     {"b4_on", "1"},      {"b4_type", "0"},
        {"b4_freq", "3000"}, {"b4_gain", "-6"}, {"b4_q", "2"},        {"b4_dyn", "1"},     {"b4_extsc", "1"},
        {"b4_solo", "1"},   {"b7_on", "1"},     {"b7_type", "2"},     {"b7_freq", "8000"}, {"b7_gain", "4"},
        {"b7_chan", "4"},   {"b10_on", "1"},    {"b10_type", "3"},    {"b10_freq", "40"},  {"b12_on", "1"},
        {"b12_type", "5"},  {"b12_freq", "1200"}, {"b15_on", "1"},    {"b15_type", "0"},   {"b15_freq", "12000"},
        {"b15_gain", "2"},  {"b15_dyn", "1"},   {"b15_dthr", "-12"},  {"phaseFix", "1"}};
    for (const auto& [id, value] : settings)
        values.set(id, value);
    return values;
}

/** An editor showing everything at once, fed with loud noise until the dynamic bands move and the
    problem bar has findings. */
struct BusyEditor
{
    std::unique_ptr<KelvoEQAudioProcessor> processor = makeProcessor(busyBands());
    std::unique_ptr<KelvoEQAudioProcessorEditor> editor;

    BusyEditor()
    {
        InstanceBus::InstanceSnapshot sibling;
        for (int b = 0; b < 3; ++b)
            sibling.bands[(size_t)b] = {true, b, 150.0f * std::pow(5.0f, (float)b), 3.0f - 3.0f * (float)b, 1.0f, b == 1};
        addSiblings(*processor, {sibling});
        editor = std::make_unique<KelvoEQAudioProcessorEditor>(*processor);

        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        for (juce::int64 n = 0; n < 250; ++n)
        {
            testsignals::fillNoise(block, 0.7f, n + 1);
            processor->processBlock(block, midi);
            if (n % 3 == 2)
            {
                editor->getMeterPanel().timerCallback();
                editor->getGraph().analyseProblems();
            }
        }
        editor->getTopBar().getCheckButton().setToggleState(true, juce::dontSendNotification);
    }
};
} // namespace

TEST(EditorGeometry, NoTextCrossesAnotherTextADotOrALineAtEverySize)
{
    BusyEditor busy;
    auto& editor = *busy.editor;
    auto& graph = editor.getGraph();
    ASSERT_GT(std::abs(busy.processor->eq.getBand(0).getPublishedDynamicGain()), 0.05f) << "the dynamic band moves";
    bool flagged = false;
    for (const auto& zone : graph.getProblems().getZones())
        flagged = flagged || zone.level > 0;
    ASSERT_TRUE(flagged) << "the problem bar has a finding";

    for (const auto& [width, height] : {std::pair{900, 525}, std::pair{1400, 820}, std::pair{2400, 1400}})
    {
        const auto size = std::to_string(width) + "x" + std::to_string(height);
        editor.setSize(width, height);
        const GraphGeometry geo(graph.getWidth(), graph.getHeight());
        graph.lastMousePos = {geo.xForFreq(600.0f), geo.yForDb(24.0f)}; // the pointer read-out

        editor.showMasterCheck(false);
        const auto window = collectDrawnMarks(editor);
        EXPECT_GT(window.all().size(), 300u) << size;
        const auto found = crossings(window);
        EXPECT_TRUE(found.empty()) << size << joined(found);
        const auto edge = nearTheFrame(window, editor.getLocalBounds().toFloat());
        EXPECT_TRUE(edge.empty()) << size << " near the frame:" << joined(edge);

        // The card covers the graph: its own marks, and the frame.
        editor.showMasterCheck(true);
        auto& card = editor.getMasterCheck();
        DrawnMarks cardMarks;
        cardMarks.addMapped(collectDrawnMarks(card), [&](juce::Rectangle<float> area) { return editor.getLocalArea(&card, area); });
        const auto onCard = crossings(cardMarks);
        EXPECT_TRUE(onCard.empty()) << size << " on the card:" << joined(onCard);
        EXPECT_TRUE(nearTheFrame(cardMarks, editor.getLocalBounds().toFloat()).empty()) << size;
        save(snapshot(editor), "geometry-" + juce::String(size) + ".png");
    }
}
