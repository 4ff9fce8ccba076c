#include "dsp/TailPartitionLevel.h"
#include "dsp/ComplexMultiplyAdd.h"

#include <algorithm>

void TailPartitionLevel::prepare(int partitionSize, int numPartitions)
{
    size = partitionSize;
    fftSize = 2 * partitionSize;
    kernelStride = realSpectrumSize(fftSize);
    count = std::max(1, numPartitions);
    fft.prepare(fftSize);

    filling.assign((size_t)size, {});
    last.assign((size_t)size, {});
    windowToTransform.assign((size_t)fftSize, {});
    history.assign((size_t)(count + 1) * (size_t)fftSize, {});
    for (auto& role : roles)
    {
        role.kernel = nullptr;
        for (auto* v : {&role.ready, &role.next, &role.sum})
            v->assign((size_t)fftSize, {});
    }
    reset();
}

void TailPartitionLevel::writeKernelSpectra(const float* kernel, int length, Complex* spectra, Complex* scratchIn,
                                            Complex* scratchOut) const noexcept
{
    // The inverse transforms leave out their 1 / fftSize; every spectrum they invert is a sum of
    // products with these, so the kernel carries it (a power of two: the scaling is exact).
    const float scale = 1.0f / (float)fftSize;
    for (int k = 0; k < count; ++k)
    {
        // The partition fills the first half of its window; the zero half makes the circular
        // product a linear one for the outputs that are kept.
        std::fill(scratchIn, scratchIn + fftSize, Complex{});
        const int start = getFirstTap() + k * size;
        const int taps = std::clamp(length - start, 0, size);
        for (int i = 0; i < taps; ++i)
            scratchIn[i] = Complex(kernel[start + i] * scale, 0.0f);
        fft.forward(scratchIn, scratchOut);
        storeRealSpectrum(scratchOut, fftSize, spectra + (size_t)k * (size_t)kernelStride);
    }
}

void TailPartitionLevel::reset() noexcept
{
    phase = 0;
    newest = 0;
    inputTransformed = true;
    for (auto* v : {&filling, &last, &windowToTransform, &history})
        std::fill(v->begin(), v->end(), Complex{});
    // Silence in, silence prepared: both kernels' work for the next partition counts as done.
    for (auto& role : roles)
    {
        for (auto* v : {&role.ready, &role.next, &role.sum})
            std::fill(v->begin(), v->end(), Complex{});
        role.products = count;
        role.inverted = true;
    }
}

const TailPartitionLevel::Complex* TailPartitionLevel::inputSpectrum(int age) const noexcept
{
    const int ring = count + 1;
    return history.data() + (size_t)((newest - age + ring) % ring) * (size_t)fftSize;
}

void TailPartitionLevel::setKernel(const Complex* spectra, bool keepPrevious) noexcept
{
    if (keepPrevious)
        std::swap(roles[0], roles[1]); // vectors swap their storage; nothing is allocated
    else
        roles[1].kernel = nullptr;

    // The partition playing now was prepared with the old kernel: prepare it again with the new one
    // at once, from the input spectra one partition older than those the pending work reads.
    auto& role = roles[0];
    role.kernel = spectra;
    if (!inputTransformed)
        transformInput();
    std::fill(role.sum.begin(), role.sum.end(), Complex{});
    for (int k = 0; k < count; ++k)
        complexMultiplyAddRealKernel(role.sum.data(), inputSpectrum(k + 1), kernelSpectrum(role, k), fftSize);
    fft.inverseUnscaled(role.sum.data(), role.ready.data());
    role.products = 0;
    role.inverted = false;
}

void TailPartitionLevel::transformInput() noexcept
{
    newest = (newest + 1) % (count + 1);
    fft.forward(windowToTransform.data(), history.data() + (size_t)newest * (size_t)fftSize);
    inputTransformed = true;
}

void TailPartitionLevel::multiplyPartition(Role& role) noexcept
{
    if (role.products == 0)
        std::fill(role.sum.begin(), role.sum.end(), Complex{});
    // The newest input window meets the level's first partition, older ones the later partitions.
    complexMultiplyAddRealKernel(role.sum.data(), inputSpectrum(role.products), kernelSpectrum(role, role.products),
                                 fftSize);
    ++role.products;
}

void TailPartitionLevel::finishInto(Role& role, AlignedBuffer& out) noexcept
{
    fft.inverseUnscaled(role.sum.data(), out.data());
    role.inverted = true;
}

int TailPartitionLevel::totalSteps() const noexcept
{
    int steps = 1;
    for (const auto& role : roles)
        if (role.kernel != nullptr)
            steps += count + 1;
    return steps;
}

int TailPartitionLevel::doneSteps() const noexcept
{
    int steps = inputTransformed ? 1 : 0;
    for (const auto& role : roles)
        if (role.kernel != nullptr)
            steps += role.products + (role.inverted ? 1 : 0);
    return steps;
}

void TailPartitionLevel::doStep() noexcept
{
    if (!inputTransformed)
    {
        transformInput();
        return;
    }
    for (auto& role : roles)
    {
        if (role.kernel == nullptr)
            continue;
        if (role.products < count)
        {
            multiplyPartition(role);
            return;
        }
        if (!role.inverted)
        {
            finishInto(role, role.next);
            return;
        }
    }
}

void TailPartitionLevel::startNextPartition() noexcept
{
    for (auto& role : roles)
    {
        std::swap(role.ready, role.next);
        role.products = 0;
        role.inverted = false;
    }
    std::copy(last.begin(), last.end(), windowToTransform.begin());
    std::copy(filling.begin(), filling.end(), windowToTransform.begin() + size);
    std::swap(last, filling);
    inputTransformed = false;
    phase = 0;
}

void TailPartitionLevel::process(const Complex* input, Complex* current, Complex* previous, int n) noexcept
{
    const bool withPrevious = previous != nullptr && roles[1].kernel != nullptr;
    int done = 0;
    while (done < n)
    {
        const int chunk = std::min(n - done, size - phase);
        const Complex* now = roles[0].ready.data() + size + phase;
        std::copy_n(input + done, chunk, filling.data() + phase);
        for (int i = 0; i < chunk; ++i)
            current[done + i] += now[i];
        if (withPrevious)
        {
            const Complex* old = roles[1].ready.data() + size + phase;
            for (int i = 0; i < chunk; ++i)
                previous[done + i] += old[i];
        }
        phase += chunk;
        done += chunk;

        // Keep the work for the next partition in step with the samples taken, so that it is
        // complete when the partition ends, whatever sizes the blocks have.
        const int total = totalSteps();
        const int due = phase == size ? total : (int)((long long)total * phase / size);
        for (int steps = doneSteps(); steps < due; ++steps)
            doStep();

        if (phase == size)
            startNextPartition();
    }
}
