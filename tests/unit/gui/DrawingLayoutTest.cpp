// The small layouts the editor's drawing shares with its geometry checks: where a button puts its status
// dot and text, a knob its ring and value, a node its glint and number, and where the dynamic bands'
// readouts go. Each case is a fault the editor once had: an LED dot on a button's first letter, a value
// on its knob's ring, a glint that turned "1" into "i", readouts on top of each other.

#include "gui/theme/EmbeddedFonts.h"
#include "gui/model/ButtonFace.h"
#include "gui/model/DynamicReadouts.h"
#include "gui/model/KnobFace.h"
#include "gui/model/NodeFace.h"

#include <gtest/gtest.h>

namespace
{
bool overlap(juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    const auto common = a.getIntersection(b);
    return common.getWidth() > 1.0e-3f && common.getHeight() > 1.0e-3f;
}

struct Fonts : testing::Test
{
    void SetUp() override { EmbeddedFonts::makeDefault(); }
};
using ButtonFaceTest = Fonts;
using NodeFaceTest = Fonts;
using DynamicReadoutsTest = Fonts;
} // namespace

// Every button of the editor that keeps a state, at its size, off and on (bold): the text clears where
// the dot's glow reaches and stays inside the button; a text too wide to fit beside the dot is narrowed,
// not cut; a button wide enough keeps its text centred.
TEST_F(ButtonFaceTest, TextKeepsClearOfTheStatusDot)
{
    struct Case
    {
        const char* text;
        float width, height;
    };
    const Case cases[]{{"BYPASS", 70, 32}, {"CHECK", 56, 32},   {"GHOST", 58, 20},  {"SOLO", 151, 30},
                       {"BAND OFF", 151, 30}, {"DYNAMIC", 106, 28}, {"FREEZE", 96, 27}, {"MATCH", 78, 28},
                       {"PHASE FIX", 148, 22}};
    for (const auto& c : cases)
        for (bool on : {false, true})
        {
            const auto face = ButtonFace::of(c.width, c.height, c.text, on, true);
            const juce::String what = juce::String(c.text) + (on ? " on" : " off");
            ASSERT_TRUE(face.dot.has_value()) << what;
            const auto glow = face.dot->expanded(2.5f);
            const auto text = face.text.bounds();
            EXPECT_GT(text.getX(), glow.getRight()) << what;
            EXPECT_LE(text.getRight(), c.width - 3.0f) << what;
            EXPECT_FALSE(text.isEmpty()) << what;
            EXPECT_FALSE(face.text.ellipsis) << what;
            if (on)
                EXPECT_TRUE(face.ledBar && !overlap(*face.ledBar, text)) << what;
        }

    const auto check = ButtonFace::of(56, 32, "CHECK", true, true);
    EXPECT_LT(check.text.font.getHorizontalScale(), 1.0f) << "bold CHECK is narrowed to fit";
    const auto solo = ButtonFace::of(151, 30, "SOLO", false, true);
    EXPECT_NEAR(solo.text.bounds().getCentreX(), 151.0f / 2.0f, 0.6f) << "room to spare: centred as ever";
    // A button that does not keep a state has no dot, and its text is centred in the whole button.
    const auto undo = ButtonFace::of(48, 32, "UNDO", false, false);
    EXPECT_FALSE(undo.dot.has_value());
    EXPECT_EQ(undo.text.box, juce::Rectangle<float>(0, 0, 48, 32));
}

// A knob with a value strip keeps its ring and image above the strip; without one it is drawn as ever,
// in its bounds less 4 units.
TEST(KnobFace, ValueStripIsClearOfTheKnob)
{
    const juce::Rectangle<float> upper(24, 32, 159, 82), lower(219, 134, 77, 48);
    for (const auto& [bounds, margin] : {std::pair{upper, 0.0f}, std::pair{lower, 3.0f}})
        for (bool led : {false, true})
        {
            const auto face = KnobFace::of(bounds, led, {14.0f, margin});
            EXPECT_EQ(face.valueBox, juce::Rectangle<float>(bounds.getX(), bounds.getBottom() - margin - 14.0f,
                                                            bounds.getWidth(), 14.0f));
            EXPECT_LE(face.circle().getBottom(), face.valueBox.getY());
            EXPECT_TRUE(bounds.contains(face.circle()));
            EXPECT_TRUE(face.circle().contains(face.knob));
        }

    const auto plain = KnobFace::of({0, 0, 60, 41}, false);
    EXPECT_TRUE(plain.valueBox.isEmpty());
    EXPECT_FLOAT_EQ(plain.radius, 16.5f);
    EXPECT_EQ(plain.centre, juce::Point<float>(30.0f, 20.5f));
    EXPECT_FLOAT_EQ(plain.knobRadius, 0.94f * 16.5f);
}

// At every node size and for every band number, the glint is on the body and off the number.
TEST_F(NodeFaceTest, GlintLeavesTheNumberAlone)
{
    for (float radius : {11.0f, 12.5f, 13.0f, 14.0f})
        for (int band = 0; band < 24; ++band)
        {
            const NodeFace face{{100.0f, 100.0f}, radius};
            const auto glint = face.glint();
            EXPECT_FALSE(overlap(glint, face.number(band).bounds())) << radius << " " << band + 1;
            EXPECT_LE(glint.getCentre().getDistanceFrom(face.centre) + glint.getWidth() / 2.0f, radius);
        }
}

namespace
{
const juce::Rectangle<float> kPlot(40.0f, 12.0f, 972.0f, 380.0f);

/** Everything a placement puts down, with the nodes' extents: no two may overlap, all inside the plot. */
void expectApart(const std::vector<DynamicReadoutLayout::Zone>& zones,
                 const std::vector<DynamicReadoutLayout::Readouts>& placed, const juce::String& what)
{
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> all;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& z = zones[i];
        const NodeFace face{z.node, NodeFace::largestRadius};
        all.push_back({"node " + juce::String((int)i), face.extent(z.channelTag, true, z.external, z.solo)});
        all.push_back({"gain box " + juce::String((int)i), placed[i].gainBox});
        all.push_back({"reduction " + juce::String((int)i), placed[i].reductionText});
        all.push_back({"threshold " + juce::String((int)i), placed[i].threshold.bounds()});
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (!all[i].first.startsWith("node"))
            EXPECT_TRUE(kPlot.contains(all[i].second)) << what << ": " << all[i].first << " outside the plot";
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(overlap(all[i].second, all[j].second)) << what << ": " << all[i].first << " on " << all[j].first;
    }
}

DynamicReadoutLayout::Zone zoneAt(float x, float y, float halfWidth, float thresholdY)
{
    return {{x, y}, true, true, true, x - halfWidth, x + halfWidth, thresholdY, "THR -24 dB"};
}
} // namespace

// One dynamic band anywhere on the plot, with every tag, a narrow or a wide zone, and its threshold line
// anywhere (through the node too): its readouts find room clear of the node and of each other.
TEST_F(DynamicReadoutsTest, OneBandAnywhereKeepsItsReadoutsApart)
{
    for (float x = kPlot.getX(); x <= kPlot.getRight(); x += 97.2f)
        for (float y = kPlot.getY(); y <= kPlot.getBottom(); y += 38.0f)
            for (float halfWidth : {8.0f, 90.0f})
                for (float thresholdY : {kPlot.getY() + 5.0f, y, juce::jmin(y + 20.0f, kPlot.getBottom()), kPlot.getBottom() - 5.0f})
                {
                    const std::vector zones{zoneAt(x, y, halfWidth, thresholdY)};
                    expectApart(zones, DynamicReadoutLayout::place(zones, kPlot, {}),
                                juce::String(x) + ", " + juce::String(y) + " zone " + juce::String(halfWidth) +
                                    " threshold " + juce::String(thresholdY));
                }
}

// Two dynamic bands side by side, their thresholds on one height, next to a label to keep clear of.
TEST_F(DynamicReadoutsTest, NeighboursAndOtherLabelsAreKeptClearOf)
{
    const std::vector zones{zoneAt(600.0f, 200.0f, 60.0f, 150.0f), zoneAt(700.0f, 200.0f, 60.0f, 150.0f)};
    const juce::Rectangle<float> label(630.0f, 140.0f, 100.0f, 12.0f);
    const auto placed = DynamicReadoutLayout::place(zones, kPlot, {label});
    expectApart(zones, placed, "neighbours");
    for (const auto& readouts : placed)
        for (const auto& area : {readouts.gainBox, readouts.reductionText, readouts.threshold.bounds()})
            EXPECT_FALSE(overlap(area, label));
}
