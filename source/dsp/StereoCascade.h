#pragma once

#include "dsp/EQBand.h"
#include "dsp/EngineTables.h"

#include <array>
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

    The chain is built once and then runs block after block: add() the sections of consecutive bands
    that share a channel pair, closing each such run with endRun() (left/right or mid/side), and
    process() every block. While it runs, the chain holds the sections' filter memory itself, so a
    block reads only the chain's own compact copy and not the bands; a session of many instances
    then touches a few kilobytes per instance and block. clear() hands the memory back to the bands'
    sections and empties the chain, for a rebuild after the bands changed; discard() empties it
    without handing anything back, after the bands' memory was reset.

    A section is skipped when it is an exact identity on every lane it filters: numerator equal to
    denominator and no filter memory, which is what every flat band is. Such a section keeps no
    memory while it stays an identity, so skipping it for as long as the chain stands is exact.

    The samples travel between sections through a frame buffer on the stack, in pieces of at most
    kFramesPerPiece: every instance in a session shares that memory, so it is already in cache, and
    the output does not depend on the piece length (each section carries its memory from one piece
    to the next exactly as from one sample to the next). Only construction allocates.
*/
class StereoCascade
{
public:
    static constexpr int maxChainSections = kNumBands * EQBand::maxSections;
    static constexpr int maxRuns = kNumBands;
    static constexpr int kFramesPerPiece = 512;

    /** Adds a section to the run being built, filtering the lanes that are set; a lane that is not
        set passes through untouched and its filter memory in the section is left alone. */
    void add(Biquad& section, bool lane0, bool lane1) noexcept;

    /** Closes the sections added since the last run into one run over left/right (lane 0 = left,
        lane 1 = right) or mid/side (lane 0 = mid = (L + R) / 2, lane 1 = side = (L - R) / 2). */
    void endRun(bool midSide) noexcept;

    /** Runs every closed run in order over left and right (right may be null for one channel), in
        place. The filter memory stays in the chain. */
    void process(float* left, float* right, int numSamples) noexcept;

    /** Writes the chain's filter memory back into the bound sections and empties the chain. */
    void clear() noexcept;

    /** Empties the chain without writing anything back. */
    void discard() noexcept;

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

    struct Run
    {
        int begin, end;
        bool midSide;
    };

    void runStereo(const Run& run, float* left, float* right, int numSamples) noexcept;
    void runMidSide(const Run& run, float* left, float* right, int numSamples) noexcept;
    /** Fills frames from the block, runs the run's sections over them and writes them back, piece by
        piece. */
    template <typename Encode, typename Decode>
    void runOver(const Run& run, int numSamples, Encode&& encode, Decode&& decode) noexcept;

    // The sections first: they are what every block reads.
    std::vector<LaneSection> sections = std::vector<LaneSection>((size_t)maxChainSections);
    int count = 0;    // sections in the chain
    int runStart = 0; // first section of the run being built
    int numRuns = 0;
    std::array<Run, maxRuns> runs{};
    std::vector<Binding> bindings = std::vector<Binding>((size_t)maxChainSections);
};
