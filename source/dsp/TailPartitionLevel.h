#pragma once

#include "fft/FftwComplexTransform.h"

#include <array>
#include <complex>
#include <vector>

/**
    One level of a non-uniformly partitioned convolution: the kernel taps from 2 Q to 2 Q + K Q,
    cut into K partitions of Q samples, convolved by overlap-save with transforms of 2 Q points.

    Because its first tap lies two partitions back, the output for the next Q samples depends only
    on input that is complete when the current Q samples begin. That leaves a whole partition of
    time to prepare it, so the work (one forward transform, K spectrum products, one inverse
    transform per running kernel) is spread over the samples of the current partition in equal
    steps and always finished by the partition boundary: no added latency, no thread, and the
    cost of a host block is about its share of the work whatever its size.

    Input and output are complex: the real and imaginary parts carry two channels. Two kernels can
    run at once over the same input history: the current one and, during a cross-fade, the previous
    one. Kernel spectra live with the owner; the level only reads them.

    prepare() allocates; nothing else does.
*/
class TailPartitionLevel
{
public:
    using Complex = std::complex<float>;
    using AlignedBuffer = FftwComplexTransform::AlignedBuffer;

    /** Partitions of partitionSize samples (a power of two) for kernel taps from 2 * partitionSize
        on, numPartitions of them. */
    void prepare(int partitionSize, int numPartitions);

    int getPartitionSize() const noexcept { return size; }
    int getFirstTap() const noexcept { return 2 * size; }
    int getEndTap() const noexcept { return (2 + count) * size; }
    /** Number of complex values of one kernel's spectra for this level. */
    size_t getSpectraSize() const noexcept { return (size_t)count * (size_t)kernelStride; }

    /** Any thread: transforms the level's share of a kernel (length samples, zero beyond) into
        spectra (getSpectraSize() values), scaled by 1 / (2 * partitionSize) for the unscaled
        inverse transform. spectra, scratchIn and scratchOut are aligned as an AlignedBuffer;
        the scratch arrays hold at least 2 * partitionSize. */
    void writeKernelSpectra(const float* kernel, int length, Complex* spectra, Complex* scratchIn,
                            Complex* scratchOut) const noexcept;

    /** Forgets the input and all output in preparation; the kernels stay. */
    void reset() noexcept;

    /** Runs the kernel with these spectra from now on, over the whole past input; with
        keepPrevious the kernel running until now carries on as the previous one. */
    void setKernel(const Complex* spectra, bool keepPrevious) noexcept;
    /** Stops running the previous kernel. */
    void dropPrevious() noexcept { roles[1].kernel = nullptr; }

    /** Takes n input samples and adds the level's output for them to current (and to previous,
        which may be null when no previous kernel runs). */
    void process(const Complex* input, Complex* current, Complex* previous, int n) noexcept;

private:
    /** The work and results of one running kernel. */
    struct Role
    {
        const Complex* kernel = nullptr; // spectra of the kernel, or null when the role is idle
        AlignedBuffer ready;             // inverse transform holding this partition's output
        AlignedBuffer next;              // the one being prepared for the next partition
        AlignedBuffer sum;               // spectrum products summed so far
        int products = 0;                // partitions multiplied in so far
        bool inverted = false;           // next holds the finished output
    };

    int doneSteps() const noexcept;
    int totalSteps() const noexcept;
    void doStep() noexcept;
    void transformInput() noexcept;
    void multiplyPartition(Role& role) noexcept;
    void finishInto(Role& role, AlignedBuffer& out) noexcept;
    void startNextPartition() noexcept;
    const Complex* inputSpectrum(int age) const noexcept;
    const Complex* kernelSpectrum(const Role& role, int index) const noexcept
    {
        return role.kernel + (size_t)index * (size_t)kernelStride;
    }

    FftwComplexTransform fft;
    int size = 0, fftSize = 0, count = 0;
    int kernelStride = 0; // complex values per kernel spectrum: the half a real kernel needs

    int phase = 0;                       // samples taken in the current partition
    AlignedBuffer filling, last;         // the current partition's input so far, and the one before
    AlignedBuffer windowToTransform;     // the two complete partitions the pending transform reads
    bool inputTransformed = true;
    AlignedBuffer history;               // count + 1 input spectra, a ring
    int newest = 0;                      // ring slot of the newest input spectrum
    std::array<Role, 2> roles;           // [0] the current kernel, [1] the previous one
};
