#pragma once

#include <cstddef>
#include <cstdint>

/** Row operations on software-image pixels that the renderer would otherwise do one pixel at a time,
    on vectors of whatever width the processor has (chosen at run time). */
namespace PixelRows
{
/** Blends premultiplied ARGB pixels over others exactly as the renderer blends an image drawn at full
    opacity: each channel becomes min(255, source + destination * (256 - source alpha) / 256). */
void blendOver(std::uint32_t* dest, const std::uint32_t* src, std::size_t count) noexcept;

/** Keeps the colour of opaque ARGB pixels as RGB pixels (three bytes each, in the renderer's order). */
void opaqueToRGB(std::uint8_t* dest, const std::uint32_t* src, std::size_t count) noexcept;
} // namespace PixelRows
