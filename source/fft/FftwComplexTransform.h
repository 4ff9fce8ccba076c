#pragma once

#include <complex>
#include <cstddef>
#include <new>
#include <vector>

struct fftwf_plan_s;

/** Allocates on kAlignment-byte boundaries, enough for every SIMD width FFTW uses. */
template <typename T>
struct AlignedAllocator
{
    using value_type = T;
    static constexpr std::size_t kAlignment = 64;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{kAlignment}));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const AlignedAllocator<U>&) const noexcept { return false; }
};

/**
    Single-precision complex FFT of one power-of-two size, out of place, through FFTW plans made for
    aligned arrays.

    JUCE's FFT plans for unaligned arrays, which keeps FFTW from its SIMD kernels and costs about
    four times the time of an aligned plan at the sizes a convolver uses. These plans are made
    with FFTW_ESTIMATE, so they do not depend on timing and every run computes the same, and they
    run on any arrays with the alignment of AlignedBuffer (or an offset into one by a multiple of
    8 complex values); transforms of fewer than kMinAlignedSize points run at any offset. Input and
    output must be distinct; the input is left as it was.

    prepare() and destruction make and destroy plans under the process-wide planner lock (see
    FftwPlanner.h); the transforms themselves never lock or allocate.
*/
class FftwComplexTransform
{
public:
    using Complex = std::complex<float>;
    using AlignedBuffer = std::vector<Complex, AlignedAllocator<Complex>>;

    static constexpr int kMinAlignedSize = 8;

    FftwComplexTransform() = default;
    ~FftwComplexTransform();
    FftwComplexTransform(const FftwComplexTransform&) = delete;
    FftwComplexTransform& operator=(const FftwComplexTransform&) = delete;

    /** Plans forward and inverse transforms of size points (a power of two). */
    void prepare(int size);

    bool isPrepared() const noexcept { return forwardPlan != nullptr; }
    int getSize() const noexcept { return points; }

    /** out = DFT(in), with e^(-i...) as JUCE's forward transform. */
    void forward(const Complex* in, Complex* out) const noexcept;
    /** out = size * IDFT(in): no 1 / size scaling, which callers fold into data they prepare once. */
    void inverseUnscaled(const Complex* in, Complex* out) const noexcept;

private:
    void destroyPlans() noexcept;

    fftwf_plan_s* forwardPlan = nullptr; // fftwf_plan, declared here so that users need no FFTW header
    fftwf_plan_s* inversePlan = nullptr;
    int points = 0;
};
