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

// Targets whose vectors hold four doubles (the macros are set again for every target).
#if HWY_MAX_BYTES >= 32 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

// Lane offsets of a pair's vector: its first section's two lanes work on a step's own sample, its
// second section's one sample behind.
template <class D>
HWY_INLINE hn::Vec<D> SecondSectionLag(D d)
{
    const hn::Half<D> dh;
    return hn::Combine(d, hn::Set(dh, 1.0), hn::Zero(dh));
}

// Runs P pairs of sections (2P in series) where a vector holds four lanes: a pair's first section on
// both channels in the lower half, its second in the upper half, working one sample behind the first
// on what the first gave a step earlier. So each vector operation advances two sections, and pair p
// works p samples behind pair 0; the pipeline fills over the first P steps of the block and drains
// over P extra steps at its end, with the sections that have no sample yet (or any more) left as they
// were. Nothing is delayed across blocks: every sample leaves the last section within the block.
template <int P, bool Edge>
HWY_INLINE void stepPairs(hn::Vec<hn::FixedTag<double, 4>>* HWY_RESTRICT c, hn::Vec<hn::FixedTag<double, 2>>* HWY_RESTRICT carry,
                          double* HWY_RESTRICT frames, int t, int numSamples)
{
    const hn::FixedTag<double, 4> d;
    const hn::FixedTag<double, 2> dh;
    using V = hn::Vec<decltype(d)>;
    auto in = t < numSamples ? hn::LoadU(dh, frames + 2 * t) : hn::Zero(dh);
    for (int p = 0; p < P; ++p)
    {
        V* k = c + 7 * p; // b0, b1, b2, a1, a2, s1, s2
        const V x = hn::Combine(d, carry[p], in);
        // Transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.
        const V y = hn::MulAdd(k[0], x, k[5]);
        const V s1 = hn::NegMulAdd(k[3], y, hn::MulAdd(k[1], x, k[6]));
        const V s2 = hn::NegMulAdd(k[4], y, hn::Mul(k[2], x));
        if constexpr (Edge)
        {
            const V sample = hn::Sub(hn::Set(d, (double)(t - p)), SecondSectionLag(d));
            const auto live = hn::And(hn::Ge(sample, hn::Zero(d)), hn::Lt(sample, hn::Set(d, (double)numSamples)));
            k[5] = hn::IfThenElse(live, s1, k[5]);
            k[6] = hn::IfThenElse(live, s2, k[6]);
        }
        else
        {
            k[5] = s1;
            k[6] = s2;
        }
        carry[p] = hn::LowerHalf(dh, y);
        in = hn::UpperHalf(dh, y);
    }
    if (t - P >= 0 && t - P < numSamples)
        hn::StoreU(in, dh, frames + 2 * (t - P));
}

template <int P>
HWY_NOINLINE void runPairs(LaneSection* HWY_RESTRICT sec, double* HWY_RESTRICT frames, int numSamples)
{
    const hn::FixedTag<double, 4> d;
    const hn::FixedTag<double, 2> dh;
    using V = hn::Vec<decltype(d)>;
    V c[7 * P];
    hn::Vec<decltype(dh)> carry[P];
    for (int p = 0; p < P; ++p)
    {
        const LaneSection& first = sec[2 * p];
        const LaneSection& second = sec[2 * p + 1];
        const double* fields[7][2]{{first.b0, second.b0}, {first.b1, second.b1}, {first.b2, second.b2},
                                   {first.a1, second.a1}, {first.a2, second.a2}, {first.s1, second.s1},
                                   {first.s2, second.s2}};
        for (int f = 0; f < 7; ++f)
            c[7 * p + f] = hn::Combine(d, hn::LoadU(dh, fields[f][1]), hn::LoadU(dh, fields[f][0]));
        carry[p] = hn::Zero(dh);
    }

    const int steps = numSamples + P;
    int t = 0;
    for (; t < P && t < steps; ++t)
        stepPairs<P, true>(c, carry, frames, t, numSamples);
    for (; t < numSamples; ++t)
        stepPairs<P, false>(c, carry, frames, t, numSamples);
    for (; t < steps; ++t)
        stepPairs<P, true>(c, carry, frames, t, numSamples);

    for (int p = 0; p < P; ++p)
    {
        hn::StoreU(hn::LowerHalf(dh, c[7 * p + 5]), dh, sec[2 * p].s1);
        hn::StoreU(hn::UpperHalf(dh, c[7 * p + 5]), dh, sec[2 * p + 1].s1);
        hn::StoreU(hn::LowerHalf(dh, c[7 * p + 6]), dh, sec[2 * p].s2);
        hn::StoreU(hn::UpperHalf(dh, c[7 * p + 6]), dh, sec[2 * p + 1].s2);
    }
}
#endif

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// Where a vector holds eight doubles, four sections share one: section l of a quad on both channels in
// lanes 2l and 2l + 1, each one sample behind the one before it on what that one gave a step earlier,
// as the pairs do with two. One lane rotation per step builds a quad's input from its own previous
// output and the sample coming in, which is also where the previous quad leaves its output, so the
// handover costs nothing. Section 4q + l works on sample t - 3q - l at step t; the pipeline fills over
// the first 3Q steps and drains over 3Q extra ones, with the lanes that have no sample left as they were.
// Each section does exactly the arithmetic of the other paths, so the output is the same to the bit.
// Three quads (twelve sections) keep their coefficients and state in 24 of the 32 registers.
constexpr int kQuadsPerRun = 3;

template <int Q>
HWY_NOINLINE void runQuads(LaneSection* HWY_RESTRICT sec, double* HWY_RESTRICT frames, int numSamples)
{
    __m512d c[7 * Q]; // b0, b1, b2, a1, a2, s1, s2 of each quad
    __m512d y[Q];
    for (int q = 0; q < Q; ++q)
    {
        alignas(64) double lanes[7][8];
        for (int l = 0; l < 4; ++l)
        {
            const LaneSection& s = sec[4 * q + l];
            const double* fields[7]{s.b0, s.b1, s.b2, s.a1, s.a2, s.s1, s.s2};
            for (int f = 0; f < 7; ++f)
            {
                lanes[f][2 * l] = fields[f][0];
                lanes[f][2 * l + 1] = fields[f][1];
            }
        }
        for (int f = 0; f < 7; ++f)
            c[7 * q + f] = _mm512_load_pd(lanes[f]);
        y[q] = _mm512_setzero_pd();
    }

    const auto step = [&](int t, bool edge) HWY_ATTR
    {
        // The incoming frame in every lane pair; the rotation takes it from lanes 6 and 7.
        __m512d in = t < numSamples ? _mm512_broadcast_f64x2(_mm_loadu_pd(frames + 2 * t)) : _mm512_setzero_pd();
        for (int q = 0; q < Q; ++q)
        {
            __m512d* k = c + 7 * q;
            const __m512d x = _mm512_castsi512_pd(
                _mm512_alignr_epi64(_mm512_castpd_si512(y[q]), _mm512_castpd_si512(in), 6));
            // Transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.
            const __m512d out = _mm512_fmadd_pd(k[0], x, k[5]);
            const __m512d s1 = _mm512_fnmadd_pd(k[3], out, _mm512_fmadd_pd(k[1], x, k[6]));
            const __m512d s2 = _mm512_fnmadd_pd(k[4], out, _mm512_mul_pd(k[2], x));
            if (edge)
            {
                __mmask8 live = 0;
                for (int l = 0; l < 4; ++l)
                {
                    const int sample = t - 3 * q - l;
                    if (sample >= 0 && sample < numSamples)
                        live = (__mmask8)(live | (3u << (2 * l)));
                }
                k[5] = _mm512_mask_mov_pd(k[5], live, s1);
                k[6] = _mm512_mask_mov_pd(k[6], live, s2);
            }
            else
            {
                k[5] = s1;
                k[6] = s2;
            }
            y[q] = out;
            in = out;
        }
        const int done = t - 3 * Q;
        if (done >= 0 && done < numSamples)
            _mm_storeu_pd(frames + 2 * done, _mm512_extractf64x2_pd(in, 3));
    };

    const int steps = numSamples + 3 * Q;
    int t = 0;
    for (; t < 3 * Q && t < steps; ++t)
        step(t, true);
    for (; t < numSamples; ++t)
        step(t, false);
    for (; t < steps; ++t)
        step(t, true);

    for (int q = 0; q < Q; ++q)
    {
        alignas(64) double s1[8], s2[8];
        _mm512_store_pd(s1, c[7 * q + 5]);
        _mm512_store_pd(s2, c[7 * q + 6]);
        for (int l = 0; l < 4; ++l)
        {
            LaneSection& s = sec[4 * q + l];
            s.s1[0] = s1[2 * l];
            s.s1[1] = s1[2 * l + 1];
            s.s2[0] = s2[2 * l];
            s.s2[1] = s2[2 * l + 1];
        }
    }
}
#endif

void RunSections(LaneSection* sections, int numSections, double* frames, int numSamples)
{
    int k = 0;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    if (numSamples >= 32)
    {
        for (; k + 4 * kQuadsPerRun <= numSections; k += 4 * kQuadsPerRun)
            runQuads<kQuadsPerRun>(sections + k, frames, numSamples);
        switch ((numSections - k) / 4)
        {
        case 2: runQuads<2>(sections + k, frames, numSamples); k += 8; break;
        case 1: runQuads<1>(sections + k, frames, numSamples); k += 4; break;
        default: break;
        }
    }
#endif
#if HWY_MAX_BYTES >= 32 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    // Where a vector holds four doubles, pairs of sections share one (see runPairs); short blocks, where
    // filling and draining the pipeline would cost more than it saves, take the two-lane path.
    if (numSamples >= 32)
    {
        // Four pairs (eight sections) measured fastest: fewer leave the multiply-add units idle, more
        // cost more in filling and draining than they gain.
        for (; k + 8 <= numSections; k += 8)
            runPairs<4>(sections + k, frames, numSamples);
        switch ((numSections - k) / 2)
        {
        case 3: runPairs<3>(sections + k, frames, numSamples); k += 6; break;
        case 2: runPairs<2>(sections + k, frames, numSamples); k += 4; break;
        case 1: runPairs<1>(sections + k, frames, numSamples); k += 2; break;
        default: break;
        }
    }
#endif
    // Groups of eight overlap enough chains to keep both multiply-add units busy (measured faster
    // than four); what does not fit in registers is reloaded from L1, which costs less than waiting.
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
