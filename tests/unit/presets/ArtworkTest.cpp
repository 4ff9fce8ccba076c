#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

#include <cmath>

namespace
{
struct PngHeader
{
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
};

PngHeader readHeader(const char* data, int size)
{
    PngHeader header;
    if (size < 26 || juce::String(data + 1, 3) != "PNG" || juce::String(data + 12, 4) != "IHDR")
        return header;
    const auto* bytes = reinterpret_cast<const juce::uint8*>(data);
    header.width = (int)juce::ByteOrder::bigEndianInt(bytes + 16);
    header.height = (int)juce::ByteOrder::bigEndianInt(bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    return header;
}

juce::Image decode(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, (size_t)size);
}

juce::Image decodeResource(const char* resource)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resource, size);
    return data != nullptr ? decode(data, size) : juce::Image();
}

// Direction of the white indicator in one frame, in degrees clockwise from straight up: the centroid of the
// near-white pixels on the knob's cap (the metal rim, further out, is left out).
double indicatorDegrees(const juce::Image& strip, int frame)
{
    const int size = strip.getWidth();
    const juce::Image::BitmapData pixels(strip, 0, frame * size, size, size);
    const double centre = (size - 1) * 0.5;
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double dx = x - centre, dy = y - centre;
            if (std::hypot(dx, dy) > 0.35 * size)
                continue;
            const auto c = pixels.getPixelColour(x, y);
            if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                sumX += dx, sumY += dy, ++count;
        }
    if (count == 0)
        return std::nan("");
    return juce::radiansToDegrees(std::atan2(sumX / count, -sumY / count));
}

// True when two frames agree pixel for pixel wherever the indicator cannot reach.
bool sameOutsideIndicator(const juce::Image& strip, int frameA, int frameB)
{
    const int size = strip.getWidth();
    const double centre = (size - 1) * 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double r = std::hypot(x - centre, y - centre);
            if (r > 0.1 * size && r < 0.38 * size)
                continue;
            if (strip.getPixelAt(x, frameA * size + y) != strip.getPixelAt(x, frameB * size + y))
                return false;
        }
    return true;
}
} // namespace

TEST(Artwork, ImagesAreRgbaPngsOfTheStatedSizes)
{
    struct Case
    {
        const char* resource;
        int width, height;
    };
    const Case cases[] = {{"kelvologo_png", 1343, 248},
                          {"kelvologo120_png", 650, 120},
                          {"knob_large_png", 300, 38400},
                          {"knob_small_png", 180, 23040}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resource);
        int size = 0;
        const char* data = BinaryData::getNamedResource(c.resource, size);
        ASSERT_NE(data, nullptr);

        const auto header = readHeader(data, size);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 6); // RGBA

        const auto image = decode(data, size);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(Artwork, LogosAreOpaqueShapesOnATransparentGround)
{
    for (auto* resource : {"kelvologo_png", "kelvologo120_png"})
    {
        SCOPED_TRACE(resource);
        const auto image = decodeResource(resource);
        ASSERT_TRUE(image.isValid());

        int opaque = 0, clear = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt(x, y).getAlpha();
                opaque += alpha == 255 ? 1 : 0;
                clear += alpha == 0 ? 1 : 0;
            }
        const int total = image.getWidth() * image.getHeight();
        EXPECT_GT(opaque, total / 10); // a mask with real substance
        EXPECT_GT(clear, total / 3);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
    }
}

TEST(Artwork, KnobStripsSweepTheIndicatorThrough270Degrees)
{
    struct Frame
    {
        int index;
        double degrees;
    };
    // Frame 0 lower left, 64 straight up, 127 lower right.
    const Frame frames[] = {{0, -135.0}, {32, -67.5}, {64, 0.0}, {96, 68.6}, {127, 135.0}};

    for (auto* resource : {"knob_large_png", "knob_small_png"})
    {
        SCOPED_TRACE(resource);
        const auto strip = decodeResource(resource);
        ASSERT_TRUE(strip.isValid());
        ASSERT_EQ(strip.getHeight() / 128, strip.getWidth()); // 128 square frames

        for (const auto& f : frames)
            EXPECT_NEAR(indicatorDegrees(strip, f.index), f.degrees, 2.0) << "frame " << f.index;

        double previous = -180.0;
        for (int frame = 0; frame < 128; frame += 9)
        {
            const double degrees = indicatorDegrees(strip, frame);
            EXPECT_GT(degrees, previous) << "frame " << frame;
            previous = degrees;
        }

        // Only the indicator moves: rim, shadow and centre are lit the same in every frame.
        EXPECT_TRUE(sameOutsideIndicator(strip, 0, 127));
        EXPECT_TRUE(sameOutsideIndicator(strip, 0, 64));

        // The corners of a frame stay transparent, so knobs sit on any background.
        EXPECT_EQ(strip.getPixelAt(0, 0).getAlpha(), 0);
        EXPECT_EQ(strip.getPixelAt(strip.getWidth() - 1, strip.getHeight() - 1).getAlpha(), 0);
    }
}
