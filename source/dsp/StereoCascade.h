#pragma once

#include "dsp/EQBand.h"
#include "dsp/EngineTables.h"

#include <cstdint>
#include <string>
#include <vector>

/**
    Coefficients and filter memory of one second-order section for the two lanes of a channel pair
    (lane 0 = left/mid/mono, lane 1 = right/side), laid out for the vector kernel: every field
    holds lane 0, then lane 1.
*/
struct alignas(16) LaneSection
{
    double b0[2], b1[2], b2[2], a1[2], a2[2];
    double s1[2], s2[2];
};

/**
    The fast path of the band stage: runs a chain of the bands' sections over a channel pair with
    both channels in one SIMD register, in double precision between sections.

    A scalar loop over one section at a time waits on its multiply-add chain at every sample. Here
    each sample passes through a group of sections before the next sample starts, so the chains of
    the sections in a group (and of the two channels) overlap, and the instruction set is picked at
    run time (FMA where the CPU has it).

    Use per block: add() the sections of consecutive bands that share a channel pair, then
    processStereo() or processMidSide(), which filters, writes the filter memory back into the bands'
    sections and empties the chain for the next run. A section is skipped when it is an exact
    identity on every lane it filters: numerator equal to denominator and no filter memory, which is
    what every flat band is.

    prepare() allocates; nothing else does.
*/
class StereoCascade
{
public:
    static constexpr int maxChainSections = kNumBands * EQBand::maxSections;

    /** Sizes the scratch for blocks of at most maxBlockSamples. */
    void prepare(int maxBlockSamples);

    /** Adds a section to the chain, filtering the lanes that are set; a lane that is not set passes
        through untouched and its filter memory in the section is left alone. */
    void add(Biquad& section, bool lane0, bool lane1) noexcept;

    bool isEmpty() const noexcept { return count == 0; }

    /** Filters left (lane 0) and right (lane 1, may be null for one channel) in place. */
    void processStereo(float* left, float* right, int numSamples) noexcept;

    /** Encodes mid = (L + R) / 2 and side = (L - R) / 2, filters mid on lane 0 and side on lane 1,
        and decodes back into left and right. */
    void processMidSide(float* left, float* right, int numSamples) noexcept;

    //==============================================================================
    /** Runs sections in series over interleaved frames (lane 0, lane 1, lane 0, ...) in place, on the
        best instruction set this CPU offers among those compiled in. */
    static void runKernel(LaneSection* sections, int numSections, double* frames, int numSamples) noexcept;

    /** The instruction sets compiled in that this CPU runs, best first, and their names. For tests
        and benchmarks, which can restrict the choice with hwy::SetSupportedTargetsForTest(). */
    static std::vector<std::int64_t> availableTargets();
    static std::string targetName(std::int64_t target);

private:
    struct Binding
    {
        Biquad* section;
        bool lane[2];
    };

    void run(int numSamples) noexcept;
    /** Fills the frames from the block, runs the chain and writes the frames back; empties the chain. */
    template <typename Encode, typename Decode>
    void runOver(int numSamples, Encode&& encode, Decode&& decode) noexcept;

    std::vector<LaneSection> sections = std::vector<LaneSection>((size_t)maxChainSections);
    std::vector<Binding> bindings = std::vector<Binding>((size_t)maxChainSections);
    std::vector<double> frames;
    int count = 0;
    int capacity = 0;
};
