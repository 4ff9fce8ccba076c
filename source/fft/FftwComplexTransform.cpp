#include "fft/FftwComplexTransform.h"
#include "fft/FftwPlanner.h"

#include <fftw3.h>

#include <cassert>
#include <new>

namespace
{
fftwf_complex* asFftw(const std::complex<float>* p) noexcept
{
    // FFTW takes a non-const input; the plans preserve it (FFTW_PRESERVE_INPUT).
    return reinterpret_cast<fftwf_complex*>(const_cast<std::complex<float>*>(p));
}

[[maybe_unused]] bool isAligned(const std::complex<float>* p) noexcept
{
    return fftwf_alignment_of(reinterpret_cast<float*>(asFftw(p))) == 0;
}
} // namespace

FftwComplexTransform::~FftwComplexTransform()
{
    destroyPlans();
}

void FftwComplexTransform::destroyPlans() noexcept
{
    if (forwardPlan == nullptr && inversePlan == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    if (forwardPlan != nullptr)
        fftwf_destroy_plan(forwardPlan);
    if (inversePlan != nullptr)
        fftwf_destroy_plan(inversePlan);
    forwardPlan = inversePlan = nullptr;
    points = 0;
}

void FftwComplexTransform::prepare(int size)
{
    destroyPlans();

    // Planned on aligned arrays and without FFTW_UNALIGNED, so FFTW may use its SIMD kernels; the
    // arrays given later must share this alignment. FFTW_ESTIMATE leaves the arrays untouched and
    // picks the same plan on every run.
    AlignedBuffer in((size_t)size), out((size_t)size);
    // Transforms of a few points are laid out back to back at offsets that break the alignment;
    // they cost next to nothing either way.
    const unsigned flags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT | (size < kMinAlignedSize ? FFTW_UNALIGNED : 0u);
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    forwardPlan = fftwf_plan_dft_1d(size, asFftw(in.data()), asFftw(out.data()), FFTW_FORWARD, flags);
    inversePlan = fftwf_plan_dft_1d(size, asFftw(in.data()), asFftw(out.data()), FFTW_BACKWARD, flags);
    if (forwardPlan == nullptr || inversePlan == nullptr)
        throw std::bad_alloc(); // FFTW fails only when it cannot allocate
    points = size;
}

void FftwComplexTransform::forward(const Complex* in, Complex* out) const noexcept
{
    assert(in != out && (points < kMinAlignedSize || (isAligned(in) && isAligned(out))));
    fftwf_execute_dft(forwardPlan, asFftw(in), asFftw(out));
}

void FftwComplexTransform::inverseUnscaled(const Complex* in, Complex* out) const noexcept
{
    assert(in != out && (points < kMinAlignedSize || (isAligned(in) && isAligned(out))));
    fftwf_execute_dft(inversePlan, asFftw(in), asFftw(out));
}
