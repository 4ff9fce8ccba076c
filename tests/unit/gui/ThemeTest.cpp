#include "gui/theme/EmbeddedFonts.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/KelvoLookAndFeel.h"

#include <gtest/gtest.h>

TEST(Theme, BandColourCycleWrapsBothWays)
{
    const std::pair<int, juce::uint32> cases[]{{0, 0xffb65cff}, {4, 0xffff5f5f}, {5, 0xffb65cff}, {-1, 0xffff5f5f},
                                               {-5, 0xffb65cff}, {-6, 0xffff5f5f}, {23, 0xffffc857}};
    for (const auto& [index, argb] : cases)
        EXPECT_EQ(KelvoColours::band(index).getARGB(), argb) << "band " << index;
    EXPECT_EQ(KelvoColours::band(3), KelvoColours::accent);
}

TEST(Theme, TypeColoursFallBackToAccent)
{
    EXPECT_EQ(KelvoColours::typeColour(3), KelvoColours::warm);
    EXPECT_EQ(KelvoColours::typeColour(7).getARGB(), 0xff5fe08au);
    EXPECT_EQ(KelvoColours::typeColour(8), KelvoColours::accent);
    EXPECT_EQ(KelvoColours::typeColour(-1), KelvoColours::accent);
}

TEST(Theme, KnobFramesFollowThePosition)
{
    const std::pair<float, int> cases[]{{0.0f, 0}, {1.0f, 127}, {0.5f, 64}, {-0.2f, 0}, {1.5f, 127}, {0.25f, 32}};
    for (const auto& [pos, frame] : cases)
        EXPECT_EQ(KelvoLookAndFeel::frameForPosition(pos), frame) << "pos " << pos;
}

TEST(Theme, KnobStripsAreDecodedOnceAndSlicedIntoSharedFrames)
{
    const auto strip = KelvoLookAndFeel::knobLargeStrip();
    ASSERT_TRUE(strip.isValid());
    EXPECT_EQ(strip.getWidth(), 300);
    EXPECT_EQ(strip.getHeight(), 38400);
    // The same decoded pixels every time, not a new decode.
    EXPECT_EQ(KelvoLookAndFeel::knobLargeStrip().getPixelData(), strip.getPixelData());

    const auto small = KelvoLookAndFeel::knobFrame(false, 0);
    EXPECT_EQ(small.getWidth(), 180);
    EXPECT_EQ(small.getHeight(), 180);

    const auto last = KelvoLookAndFeel::knobFrame(true, 127);
    EXPECT_EQ(last.getBounds(), juce::Rectangle<int>(0, 0, 300, 300));
    // Out-of-range frames are limited to the last one, and a frame is made once.
    EXPECT_EQ(KelvoLookAndFeel::knobFrame(true, 500).getPixelData(), last.getPixelData());
    EXPECT_EQ(KelvoLookAndFeel::knobFrame(true, 127).getPixelData(), last.getPixelData());
    // Frames are views into the strip: frame 127 is the strip's bottom 300 rows.
    EXPECT_EQ(last.getPixelAt(150, 150), strip.getPixelAt(150, 127 * 300 + 150));
}

TEST(Theme, EveryDefaultFontIsTheEmbeddedTypeface)
{
    EmbeddedFonts::makeDefault();
    KelvoLookAndFeel lookAndFeel;
    EXPECT_EQ(juce::Font(13.0f).getTypefacePtr(), EmbeddedFonts::regular());
    EXPECT_EQ(juce::Font(10.0f, juce::Font::bold).getTypefacePtr(), EmbeddedFonts::bold());
    EXPECT_EQ(lookAndFeel.getTypefaceForFont(juce::Font(9.0f, juce::Font::bold)), EmbeddedFonts::bold());
    EXPECT_EQ(EmbeddedFonts::regular()->getName(), "DejaVu Sans");
    EXPECT_EQ(EmbeddedFonts::bold()->getStyle(), "Condensed Bold");

    const auto title = KelvoLookAndFeel::titleFont(20.0f);
    EXPECT_TRUE(title.isBold());
    EXPECT_FLOAT_EQ(title.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ(title.getExtraKerningFactor(), 0.22f);
}

TEST(Theme, LookAndFeelMapsTheFrameworkColoursOntoThePalette)
{
    KelvoLookAndFeel lookAndFeel;
    EXPECT_EQ(lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId), KelvoColours::bgTop);
    EXPECT_EQ(lookAndFeel.findColour(juce::ComboBox::arrowColourId), KelvoColours::accent);
    EXPECT_EQ(lookAndFeel.findColour(juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ(lookAndFeel.findColour(juce::TextButton::textColourOffId), KelvoColours::textDim);
}

namespace
{
juce::Image drawKnob(KelvoLookAndFeel& lookAndFeel, double value, bool led, bool enabled)
{
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel(&lookAndFeel);
    knob.setRange(0.0, 1.0);
    knob.setValue(value, juce::dontSendNotification);
    knob.getProperties().set("ledRing", led);
    knob.getProperties().set("bandColour", (juce::int64)0xff4da6ff);
    knob.setEnabled(enabled);
    knob.setBounds(0, 0, 80, 80);
    auto image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    knob.setLookAndFeel(nullptr);
    return image;
}

// Pixels that differ at all between two pictures of the same size.
int changedPixels(const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return n;
}
} // namespace

// The centre-origin arc only appears once the knob is more than 1 % away from the centre. Pictures
// are compared in pairs that show the same film-strip frame, so any difference is the arc.
TEST(Theme, CentreArcAppearsOnlyAwayFromTheCentre)
{
    KelvoLookAndFeel lookAndFeel;
    auto draw = [&](double value) { return drawKnob(lookAndFeel, value, false, true); };
    EXPECT_EQ(changedPixels(draw(0.5), draw(0.504)), 0);   // frame 64, depth 0 and 0.008
    EXPECT_EQ(changedPixels(draw(0.5079), draw(0.51)), 0); // frame 65, depth 0.016 and 0.02
    EXPECT_GT(changedPixels(draw(0.51), draw(0.5118)), 0); // frame 65, depth 0.02 and 0.024
}

TEST(Theme, DisabledLedKnobIsDimmed)
{
    KelvoLookAndFeel lookAndFeel;
    const auto enabled = drawKnob(lookAndFeel, 0.8, true, true);
    const auto disabled = drawKnob(lookAndFeel, 0.8, true, false);
    // The knob image is drawn at 45 % opacity.
    EXPECT_EQ(enabled.getPixelAt(40, 40).getAlpha(), 255);
    EXPECT_NEAR(disabled.getPixelAt(40, 40).getAlpha(), 0.45 * 255, 3);
}
