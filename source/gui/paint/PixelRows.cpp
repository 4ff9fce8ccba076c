// Compiled once for every instruction set Highway targets here (foreach_target re-includes this file
// per target) and chosen at run time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "gui/paint/PixelRows.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "gui/paint/PixelRows.h"

HWY_BEFORE_NAMESPACE();
namespace kelvo_pixels
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

HWY_INLINE std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d)
{
    // The renderer's packed arithmetic: two channels per 32-bit word, each clamped to 255.
    const std::uint32_t keep = 0x100u - (s >> 24);
    const std::uint32_t rb = (s & 0x00ff00ffu) + ((((d & 0x00ff00ffu) * keep) >> 8) & 0x00ff00ffu);
    const std::uint32_t ag =
        ((s >> 8) & 0x00ff00ffu) + (((((d >> 8) & 0x00ff00ffu) * keep) >> 8) & 0x00ff00ffu);
    const std::uint32_t clampedRB = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    const std::uint32_t clampedAG = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    return clampedRB | (clampedAG << 8);
}

void BlendOver(std::uint32_t* HWY_RESTRICT dest, const std::uint32_t* HWY_RESTRICT src, std::size_t count)
{
    // Channels widened to 16 bits, four lanes a pixel: destination * keep fits (255 * 256), and the
    // sum is at most 510, which the saturating narrowing clamps to 255 as the renderer does.
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::RebindToSigned<decltype(d16)> di16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const std::size_t pixelsPerStep = hn::Lanes(d16) / 4;
    std::size_t i = 0;
    if (pixelsPerStep > 0)
    {
        // Each pixel's alpha byte (the fourth of its four) copied into all four of its bytes.
        HWY_ALIGN std::uint8_t spread[HWY_MAX_BYTES];
        for (std::size_t k = 0; k < hn::Lanes(d8); ++k)
            spread[k] = (std::uint8_t)(((k & 15u) & ~3u) + 3u);
        const auto alphaIndex = hn::Load(d8, spread);
        const auto full = hn::Set(d16, 256);
        auto* destBytes = reinterpret_cast<std::uint8_t*>(dest);
        const auto* srcBytes = reinterpret_cast<const std::uint8_t*>(src);
        for (; i + pixelsPerStep <= count; i += pixelsPerStep)
        {
            const auto s = hn::LoadU(d8, srcBytes + 4 * i);
            const auto d = hn::LoadU(d8, destBytes + 4 * i);
            const auto keep = hn::Sub(full, hn::PromoteTo(d16, hn::TableLookupBytes(s, alphaIndex)));
            const auto mixed =
                hn::Add(hn::PromoteTo(d16, s), hn::ShiftRight<8>(hn::Mul(hn::PromoteTo(d16, d), keep)));
            hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, mixed)), d8, destBytes + 4 * i);
        }
    }
    for (; i < count; ++i)
        dest[i] = blendPixel(src[i], dest[i]);
}

void OpaqueToRGB(std::uint8_t* HWY_RESTRICT dest, const std::uint32_t* HWY_RESTRICT src, std::size_t count)
{
    const hn::ScalableTag<std::uint8_t> d8;
    const std::size_t step = hn::Lanes(d8);
    const auto* srcBytes = reinterpret_cast<const std::uint8_t*>(src);
    std::size_t i = 0;
    for (; i + step <= count; i += step)
    {
        hn::Vec<decltype(d8)> b, g, r, a;
        hn::LoadInterleaved4(d8, srcBytes + 4 * i, b, g, r, a);
        hn::StoreInterleaved3(b, g, r, d8, dest + 3 * i);
    }
    for (; i < count; ++i)
    {
        dest[3 * i] = srcBytes[4 * i];
        dest[3 * i + 1] = srcBytes[4 * i + 1];
        dest[3 * i + 2] = srcBytes[4 * i + 2];
    }
}
} // namespace HWY_NAMESPACE
} // namespace kelvo_pixels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvo_pixels
{
HWY_EXPORT(BlendOver);
HWY_EXPORT(OpaqueToRGB);
} // namespace kelvo_pixels

void PixelRows::blendOver(std::uint32_t* dest, const std::uint32_t* src, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH(kelvo_pixels::BlendOver)(dest, src, count);
}

void PixelRows::opaqueToRGB(std::uint8_t* dest, const std::uint32_t* src, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH(kelvo_pixels::OpaqueToRGB)(dest, src, count);
}
#endif
