// The vector kernel of StereoCascade, compiled once for every instruction set Highway targets on this
// architecture (foreach_target re-includes this file per target) and chosen at run time.

// Vectors of at most two doubles are all the kernel needs, and they are kept in small arrays, which the
// sizeless vector types of the scalable targets do not allow; those targets fall back to NEON or the
// portable code.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/StereoCascadeKernel.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "dsp/StereoCascade.h"

HWY_BEFORE_NAMESPACE();
namespace kelvo_cascade
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs G sections in series over the frames: every sample passes through all G before the next one
// starts, so the G multiply-add chains overlap instead of each waiting on its own previous sample.
// The lanes are the two channels; where a vector holds one double, each channel is a chunk of its own.
template <int G>
HWY_INLINE void runGroup(LaneSection* HWY_RESTRICT sec, double* HWY_RESTRICT frames, int numSamples)
{
    const hn::CappedTag<double, 2> d;
    using V = hn::Vec<decltype(d)>;
    const size_t lanes = hn::Lanes(d);

    for (size_t c = 0; c < 2; c += lanes)
    {
        V b0[G], b1[G], b2[G], a1[G], a2[G], s1[G], s2[G];
        for (int k = 0; k < G; ++k)
        {
            b0[k] = hn::LoadU(d, sec[k].b0 + c);
            b1[k] = hn::LoadU(d, sec[k].b1 + c);
            b2[k] = hn::LoadU(d, sec[k].b2 + c);
            a1[k] = hn::LoadU(d, sec[k].a1 + c);
            a2[k] = hn::LoadU(d, sec[k].a2 + c);
            s1[k] = hn::LoadU(d, sec[k].s1 + c);
            s2[k] = hn::LoadU(d, sec[k].s2 + c);
        }

        double* f = frames + c;
        for (int i = 0; i < numSamples; ++i, f += 2)
        {
            V x = hn::LoadU(d, f);
            for (int k = 0; k < G; ++k)
            {
                // Transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.
                const V y = hn::MulAdd(b0[k], x, s1[k]);
                s1[k] = hn::NegMulAdd(a1[k], y, hn::MulAdd(b1[k], x, s2[k]));
                s2[k] = hn::NegMulAdd(a2[k], y, hn::Mul(b2[k], x));
                x = y;
            }
            hn::StoreU(x, d, f);
        }

        for (int k = 0; k < G; ++k)
        {
            hn::StoreU(s1[k], d, sec[k].s1 + c);
            hn::StoreU(s2[k], d, sec[k].s2 + c);
        }
    }
}

void RunSections(LaneSection* sections, int numSections, double* frames, int numSamples)
{
    // Groups of eight overlap enough chains to keep both multiply-add units busy (measured faster
    // than four); what does not fit in registers is reloaded from L1, which costs less than waiting.
    int k = 0;
    for (; k + 8 <= numSections; k += 8)
        runGroup<8>(sections + k, frames, numSamples);

    switch (numSections - k)
    {
    case 7: runGroup<7>(sections + k, frames, numSamples); break;
    case 6: runGroup<6>(sections + k, frames, numSamples); break;
    case 5: runGroup<5>(sections + k, frames, numSamples); break;
    case 4: runGroup<4>(sections + k, frames, numSamples); break;
    case 3: runGroup<3>(sections + k, frames, numSamples); break;
    case 2: runGroup<2>(sections + k, frames, numSamples); break;
    case 1: runGroup<1>(sections + k, frames, numSamples); break;
    default: break;
    }
}
} // namespace HWY_NAMESPACE
} // namespace kelvo_cascade
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvo_cascade
{
HWY_EXPORT(RunSections);
} // namespace kelvo_cascade

void StereoCascade::runKernel(LaneSection* sections, int numSections, double* frames, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH(kelvo_cascade::RunSections)(sections, numSections, frames, numSamples);
}

std::vector<std::int64_t> StereoCascade::availableTargets()
{
    return hwy::SupportedAndGeneratedTargets();
}

std::string StereoCascade::targetName(std::int64_t target)
{
    return hwy::TargetName(target);
}
#endif
