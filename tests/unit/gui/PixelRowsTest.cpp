/*
 * Checks PixelRows' row routines against JUCE's own software renderer on every vector target:
 * blendOver must give the pixels that Graphics::drawImageAt gives, and opaqueToRGB the pixels that
 * Image::convertedToFormat gives. Both tests draw their rows from randomPixels, a one-row
 * premultiplied ARGB image. Widths sit on both sides of the vector widths, so the one-pixel tail
 * runs as well as the vector body. Each case works on a copy of the same source pixels, so the
 * expected and actual rows start out identical.
 */
#include "EveryVectorTarget.h"
#include "gui/paint/PixelRows.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Premultiplied pixels: every alpha from fully clear to opaque, with colour up to the alpha.
juce::Image randomPixels(int width, juce::Random& random)
{
    juce::Image image(juce::Image::ARGB, width, 1, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    auto* row = reinterpret_cast<juce::PixelARGB*>(data.getLinePointer(0));
    for (int x = 0; x < width; ++x)
    {
        // A pixel at x % 7 == 0 is fully clear and one at x % 7 == 1 fully opaque, so every row of
        // two or more pixels holds both extremes. For example, width 3 gives clear, opaque, then a
        // random alpha.
        const int alpha = x % 7 == 0 ? 0 : x % 7 == 1 ? 255 : random.nextInt(256);
        // Each channel is at most its alpha, which keeps the pixel valid as premultiplied; at
        // alpha 0 every channel is 0.
        auto channel = [&] { return (juce::uint8)random.nextInt(alpha + 1); };
        row[x].setARGB((juce::uint8)alpha, channel(), channel(), channel());
    }
    return image;
}

const juce::uint32* pixelsOf(const juce::Image::BitmapData& data)
{
    return reinterpret_cast<const juce::uint32*>(data.getLinePointer(0));
}

} // namespace

// The vector rows must give the renderer's own pixels, byte for byte: rows of every length around the
// vector widths (the tail runs one pixel at a time), every alpha, over translucent and opaque pixels.
TEST(PixelRows, BlendOverGivesTheRenderersPixels)
{
    onEveryVectorTarget(
        []
        {
            // A fixed seed, made anew on each call of the lambda, gives every vector target the
            // same rows.
            juce::Random random(11);
            for (int width : {1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 64, 257})
                for (bool opaqueUnder : {false, true})
                {
                    const auto over = randomPixels(width, random);
                    auto under = randomPixels(width, random);
                    // The round trip through RGB drops the alpha, so every pixel underneath
                    // becomes fully opaque.
                    if (opaqueUnder)
                        under =
                            under.convertedToFormat(juce::Image::RGB).convertedToFormat(juce::Image::ARGB);

                    auto expected = under.createCopy();
                    {
                        // The Graphics is scoped so it is gone before expected is read back.
                        juce::Graphics g(expected);
                        g.drawImageAt(over, 0, 0);
                    }
                    auto blended = under.createCopy();
                    {
                        // The BitmapData scope ends before the comparison reads blended again.
                        const juce::Image::BitmapData dest(blended, juce::Image::BitmapData::readWrite);
                        const juce::Image::BitmapData src(over, juce::Image::BitmapData::readOnly);
                        PixelRows::blendOver(reinterpret_cast<juce::uint32*>(dest.getLinePointer(0)),
                                             pixelsOf(src), (size_t)width);
                    }
                    const juce::Image::BitmapData a(expected, juce::Image::BitmapData::readOnly),
                        b(blended, juce::Image::BitmapData::readOnly);
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(pixelsOf(a)[x], pixelsOf(b)[x]) << "width " << width << ", pixel " << x;
                }
        });
}

TEST(PixelRows, OpaqueToRGBKeepsTheColour)
{
    onEveryVectorTarget(
        []
        {
            juce::Random random(5);
            for (int width : {1, 15, 16, 17, 63, 64, 65, 200})
            {
                // The same RGB round trip makes the source opaque, as opaqueToRGB takes opaque
                // pixels.
                const auto opaque = randomPixels(width, random)
                                        .convertedToFormat(juce::Image::RGB)
                                        .convertedToFormat(juce::Image::ARGB);
                const auto expected = opaque.convertedToFormat(juce::Image::RGB);
                juce::Image converted(juce::Image::RGB, width, 1, false, juce::SoftwareImageType());
                {
                    const juce::Image::BitmapData src(opaque, juce::Image::BitmapData::readOnly);
                    const juce::Image::BitmapData dest(converted, juce::Image::BitmapData::writeOnly);
                    PixelRows::opaqueToRGB(dest.getLinePointer(0), pixelsOf(src), (size_t)width);
                }
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(expected.getPixelAt(x, 0), converted.getPixelAt(x, 0))
                        << "width " << width << ", pixel " << x;
            }
        });
}
