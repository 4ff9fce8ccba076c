#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

/**
    Zero-latency, uniformly partitioned FFT convolution whose kernel can be replaced between
    two blocks without a cross-fade and without losing the input history.

    Because the input spectra are kept independently of the kernel, the first sample after a
    kernel change is already the new kernel applied to the whole past input: the output is
    exactly that of a time-invariant filter from that point on. Offline rendering relies on
    this to produce what real-time playback settles to.

    prepare() allocates; setKernel(), reset() and process() never do.
*/
class PartitionedConvolver
{
public:
    /** Sizes everything for kernels of kernelLength samples (a power of two) processed in blocks
        of at most maxBlockSize samples, and loads the identity kernel (a unit impulse at 0). */
    void prepare(int numChannels, int kernelLength, int maxBlockSize);

    /** Replaces the kernel; length samples are used (at most the prepared length, the rest is 0). */
    void setKernel(const float* kernel, int length) noexcept;

    /** Forgets the input history. */
    void reset() noexcept;

    /** Filters numSamples of each of numChannels channels in place (channels beyond the prepared
        count are left alone). */
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    int getKernelLength() const noexcept { return kernelLength; }
    int getPartitionSize() const noexcept { return partition; }
    bool isPrepared() const noexcept { return fft != nullptr; }

private:
    using Complex = std::complex<float>;

    struct Channel
    {
        std::vector<float> window;    // the previous partition followed by the one being filled
        std::vector<Complex> history; // spectra of completed input windows, ring of numPartitions
        std::vector<Complex> tailSum; // what the completed windows add to the current partition
    };

    void processChunk(Channel& c, float* samples, int numSamples) noexcept;
    void updateTailSum(Channel& c) noexcept;
    Complex* spectrumOf(std::vector<Complex>& store, int index) noexcept
    {
        return store.data() + (size_t)index * (size_t)bins;
    }

    std::unique_ptr<juce::dsp::FFT> fft;
    int kernelLength = 0;
    int partition = 0;
    int numPartitions = 0;
    int bins = 0;     // partition + 1 spectrum bins of a real 2 * partition transform
    int position = 0; // samples already in the current partition, shared by all channels
    int newest = 0;   // ring slot of the most recently completed window
    std::vector<Complex> kernelSpectra;
    std::vector<float> work; // transform buffer: 2 * fft size floats, as the real transforms need
    std::vector<Channel> state;
};
