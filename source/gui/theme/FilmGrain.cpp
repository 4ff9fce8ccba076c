#include "gui/theme/FilmGrain.h"

#include <cstdint>

namespace FilmGrain
{
juce::Image create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image grain(juce::Image::ARGB, width, height, true);
    auto premultiplied = [](juce::uint32 argb) {
        return juce::Colour(argb).getPixelARGB(); // premultiplied, as ARGB images store it
    };
    const auto brightSpeck = premultiplied(0x0df0d8a8);
    const auto faintSpeck = premultiplied(0x06f0d8a8);
    const auto darkSpeck = premultiplied(0x0d000000);

    // A 64-bit linear congruential generator, stepped once per pixel row by row from the same seed on
    // every regeneration; bits 16 to 47 of the state pick the pixel.
    std::uint64_t state = 20260518u;
    const juce::Image::BitmapData pixels(grain, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            state = state * 25214903917ull + 11u;
            const auto v = (std::uint32_t)(state >> 16);
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            if (v < 0x051eb852u)
                *pixel = brightSpeck;
            else if (v < 0x0f5c28f6u)
                *pixel = faintSpeck;
            else if (v / 2u > 0x7c28f5c2u)
                *pixel = darkSpeck;
        }
    return grain;
}
} // namespace FilmGrain
