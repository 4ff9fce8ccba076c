#include "dsp/StereoCascade.h"

#include <algorithm>

namespace
{
// A section that leaves a lane exactly unchanged: numerator equal to denominator and no memory.
bool isIdentityOn(const Biquad& s, int lane) noexcept
{
    return s.b0 == 1.0 && s.b1 == s.a1 && s.b2 == s.a2 && s.s1[lane] == 0.0 && s.s2[lane] == 0.0;
}
} // namespace

void StereoCascade::add(Biquad& section, bool lane0, bool lane1) noexcept
{
    const bool lane[2] = {lane0 && !isIdentityOn(section, 0), lane1 && !isIdentityOn(section, 1)};
    if ((!lane[0] && !lane[1]) || count >= maxChainSections)
        return;

    auto& dst = sections[(size_t)count];
    for (int l = 0; l < 2; ++l)
    {
        // A lane that is not filtered runs an identity with zero memory: it passes the samples
        // through exactly and its zeros are never written back.
        const bool on = lane[l];
        dst.b0[l] = on ? section.b0 : 1.0;
        dst.b1[l] = on ? section.b1 : 0.0;
        dst.b2[l] = on ? section.b2 : 0.0;
        dst.a1[l] = on ? section.a1 : 0.0;
        dst.a2[l] = on ? section.a2 : 0.0;
        dst.s1[l] = on ? section.s1[l] : 0.0;
        dst.s2[l] = on ? section.s2[l] : 0.0;
    }

    bindings[(size_t)count] = {&section, {lane[0], lane[1]}};
    ++count;
}

void StereoCascade::endRun(bool midSide) noexcept
{
    if (count == runStart || numRuns >= maxRuns)
        return;
    runs[(size_t)numRuns++] = {runStart, count, midSide};
    runStart = count;
}

void StereoCascade::clear() noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto& b = bindings[(size_t)k];
        const auto& src = sections[(size_t)k];
        for (int l = 0; l < 2; ++l)
            if (b.lane[l])
            {
                b.section->s1[l] = src.s1[l];
                b.section->s2[l] = src.s2[l];
            }
    }
    discard();
}

void StereoCascade::discard() noexcept
{
    count = 0;
    runStart = 0;
    numRuns = 0;
}

void StereoCascade::process(float* left, float* right, int numSamples) noexcept
{
    for (int r = 0; r < numRuns; ++r)
    {
        const auto& run = runs[(size_t)r];
        if (run.midSide)
            runMidSide(run, left, right, numSamples);
        else
            runStereo(run, left, right, numSamples);
    }
}

template <typename Encode, typename Decode>
void StereoCascade::runOver(const Run& run, int numSamples, Encode&& encode, Decode&& decode) noexcept
{
    alignas(64) double frames[2 * kFramesPerPiece];
    for (int start = 0; start < numSamples; start += kFramesPerPiece)
    {
        const int n = std::min(kFramesPerPiece, numSamples - start);
        for (int i = 0; i < n; ++i)
            encode(start + i, frames + 2 * i);
        runKernel(sections.data() + run.begin, run.end - run.begin, frames, n);
        for (int i = 0; i < n; ++i)
            decode(start + i, frames + 2 * i);
    }
}

void StereoCascade::runStereo(const Run& run, float* left, float* right, int numSamples) noexcept
{
    runOver(
        run, numSamples,
        [&](int i, double* frame)
        {
            frame[0] = left[i];
            frame[1] = right != nullptr ? right[i] : 0.0;
        },
        [&](int i, const double* frame)
        {
            left[i] = (float)frame[0];
            if (right != nullptr)
                right[i] = (float)frame[1];
        });
}

void StereoCascade::runMidSide(const Run& run, float* left, float* right, int numSamples) noexcept
{
    // The encoding rounds to float like the samples of the plain path do.
    runOver(
        run, numSamples,
        [&](int i, double* frame)
        {
            frame[0] = (left[i] + right[i]) * 0.5f;
            frame[1] = (left[i] - right[i]) * 0.5f;
        },
        [&](int i, const double* frame)
        {
            const float m = (float)frame[0], s = (float)frame[1];
            left[i] = m + s;
            right[i] = m - s;
        });
}
