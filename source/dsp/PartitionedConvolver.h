#pragma once

#include "fft/FftwComplexTransform.h"
#include "dsp/TailPartitionLevel.h"

#include <array>
#include <atomic>
#include <complex>
#include <vector>

/**
    Zero-latency, non-uniformly partitioned overlap-save convolution of one or two channels with one
    real kernel, whose kernel can be replaced while it runs.

    The head of the kernel runs in partitions of about the host's block size, transformed and
    multiplied as each block arrives. Longer kernels continue in tail levels (TailPartitionLevel),
    each with partitions eight times the size of the one before and starting where the partitions
    before it end; a tail level prepares each partition's output during the partition before it,
    in equal steps, so it adds no latency and no thread. At small blocks this replaces dozens of
    spectrum products per block by a few.

    The two channels travel as the real and imaginary parts of one complex signal: a real kernel
    convolves both at once, so a stereo pair costs one forward and one inverse complex transform
    per chunk. The transforms are FFTW plans for aligned arrays (FftwComplexTransform), which run
    several times faster than JUCE's unaligned ones; every array they touch is an AlignedBuffer.

    The spectra of completed input windows are kept apart from the kernel, so a new kernel applies
    to the whole past input from its first sample on. Kernels reach the engine in two ways:
    - setKernel(): at once, exactly (an offline render hears no stale or half-faded kernel);
    - publish(): from one designer thread, lock-free through a four-slot mailbox; the audio thread
      takes the newest one at the start of a block and cross-fades to it linearly, running both
      kernels over the same history for the length of the fade.

    Every piece of a block that falls in one head partition costs a forward and an inverse transform, so
    blocks that do not line up with the partitions cost two. When a host settles on blocks that keep
    starting at the same offset into a partition, the partition grid is moved onto the block starts: the stored input spectra are recomputed from the recent input (one transform per
    partition, once), and the output is unchanged because the convolution does not depend on where
    the partitions fall. Kernels of more than kMaxRealignPartitions partitions are left misaligned.

    prepare() allocates; nothing else does.
*/
class PartitionedConvolver
{
public:
    /** Sizes everything for kernels of kernelLength samples (rounded up to a power of two) in
        blocks of at most maxBlockSize samples and loads the identity kernel (a unit impulse at 0).
        fadeLength is the cross-fade to a published kernel, in samples. */
    void prepare(int numChannels, int kernelLength, int maxBlockSize, int fadeLength = 1024);

    /** Replaces the kernel at once (length samples are used, the rest is zero); drops a kernel
        waiting in the mailbox and ends a fade. Call it from the thread that runs process(), or
        while no block runs; never concurrently with publish(). */
    void setKernel(const float* kernel, int length) noexcept;

    /** From the single designer thread: leaves a kernel for the audio thread to fade to. A kernel
        not yet taken is replaced. */
    void publish(const float* kernel, int length) noexcept;

    /** Forgets the input history and ends a fade. Not concurrently with process(). */
    void reset() noexcept;

    /** Filters numSamples of the first one or two channels in place. With takePublished, a
        published kernel is taken first and faded to; without it the mailbox is left alone. */
    void process(float* const* channels, int numChannels, int numSamples, bool takePublished = true) noexcept;

    /** How often the head partitions were moved onto the host's block starts since prepare(). */
    int getRealignmentCount() const noexcept { return realignments; }

    int getKernelLength() const noexcept { return kernelLength; }
    /** Size of the head partitions. */
    int getPartitionSize() const noexcept { return partition; }
    /** Number of tail levels behind the head. */
    int getNumTailLevels() const noexcept { return numLevels; }
    bool isPrepared() const noexcept { return fft.isPrepared(); }
    /** Length of the kernel now running (the one faded to, during a fade). */
    int getCurrentKernelLength() const noexcept { return currentLength.load(std::memory_order_relaxed); }
    /** True while a published kernel waits or a fade runs. */
    bool isChangingKernel() const noexcept
    {
        return mailbox.load(std::memory_order_acquire) >= 0 || fading.load(std::memory_order_acquire);
    }

private:
    using Complex = std::complex<float>;
    using AlignedBuffer = FftwComplexTransform::AlignedBuffer;
    static constexpr int kNumSlots = 4; // running, fading out, waiting in the mailbox, being written
    static constexpr int kMaxRealignPartitions = 16;
    static constexpr int kSettledBlocks = 3;
    static constexpr int kMaxTailLevels = 6;
    static constexpr int kLevelGrowth = 8; // partition size ratio from one level to the next
    // Measured here with FFTW through JUCE: a transform point per log2 of its size costs about as
    // much as one spectrum-product bin. With a growth of eight and this cost, every measured case
    // (512 to 32768 taps, 64- and 1024-sample blocks) ran at least as fast as uniform partitions.
    static constexpr double kTransformCostPerPoint = 1.0;
    static int chooseTailLevels(int headPartition, int length, std::array<int, kMaxTailLevels>& sizes) noexcept;

    struct Slot
    {
        AlignedBuffer spectra; // numPartitions head spectra of kernelStride values, then each tail level's
        int length = 0;
    };

    int acquireFreeSlot() noexcept;
    void releaseSlot(int slot) noexcept;
    void writeSpectra(int slot, const float* kernel, int length, Complex* in, Complex* out) noexcept;
    void switchTo(int slot, bool fade) noexcept;
    void endFade() noexcept;
    void computeTail(int slot, AlignedBuffer& tail) noexcept;
    void processPiece(float* left, float* right, int numSamples) noexcept;
    void processChunk(float* left, float* right, const Complex* input, const Complex* levelsNow,
                      const Complex* levelsBefore, int numSamples) noexcept;
    const Complex* levelSpectra(int slot, int level) const noexcept
    {
        return slots[(size_t)slot].spectra.data() + levelOffsets[(size_t)level];
    }
    void realignToBlockStart() noexcept;
    void convolveChunk(int slot, const Complex* input, AlignedBuffer& sum, bool lastOfPartition,
                       AlignedBuffer& out) noexcept;
    const Complex* kernelPartition(int slot, int index) const noexcept
    {
        return slots[(size_t)slot].spectra.data() + (size_t)index * (size_t)kernelStride;
    }

    FftwComplexTransform fft;
    int kernelLength = 0;
    int partition = 0;
    int fftSize = 0;
    int kernelStride = 0; // complex values per head kernel spectrum: the half a real kernel needs
    int numPartitions = 0; // head partitions
    int maxBlock = 0;
    int fadeSamples = 1024;
    std::array<TailPartitionLevel, kMaxTailLevels> levels;
    std::array<size_t, kMaxTailLevels> levelOffsets{}; // where each level's spectra start in a slot
    int numLevels = 0;

    // Audio thread.
    int position = 0; // samples already in the current partition
    int newest = 0;   // history slot of the most recently completed window
    AlignedBuffer window;  // the previous partition, then the one being filled
    AlignedBuffer history; // spectra of completed windows, ring of numPartitions
    AlignedBuffer spectrum, product, output, fadeOutput;
    AlignedBuffer tail, fadeTail; // what the completed windows add, per running kernel
    int current = 0;
    int previous = -1; // the kernel being faded out, or -1
    int fadePosition = 0;
    std::vector<Complex> blockInput, tailNow, tailBefore; // one piece of a block: input, tail output per kernel
    std::vector<Complex> recent; // the last (numPartitions + 1) head partitions of input, a ring
    int recentWrite = 0;
    int lastBlockStart = 0; // position at which the previous block started
    int sameStartRun = 0;   // blocks in a row that started where the one before did
    int realignments = 0;

    // Designer thread (or whoever calls setKernel, which never runs at the same time).
    AlignedBuffer designIn, designOut;

    std::array<Slot, kNumSlots> slots;
    std::array<std::atomic<bool>, kNumSlots> slotInUse{};
    std::atomic<int> mailbox{-1};
    std::atomic<bool> fading{false};
    std::atomic<int> currentLength{0};
};
