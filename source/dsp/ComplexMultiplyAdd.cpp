// Compiled once for every instruction set Highway targets on this architecture and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/ComplexMultiplyAdd.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "dsp/ComplexMultiplyAdd.h"

HWY_BEFORE_NAMESPACE();
namespace kelvo_spectrum
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The products are taken on interleaved values (real, imaginary, real, ...) as they lie in memory:
// splitting real and imaginary parts on every load and joining them on every store costs more
// shuffles than the arithmetic has instructions, and the shuffle port is what these loops wait on.
// (xr + i xi)(hr + i hi) is x * (hr, hr) plus (xi, xr) * (-hi, hi); with conj(h) the signs swap.
#if HWY_TARGET != HWY_SCALAR
template <class D, class V = hn::Vec<D>>
HWY_INLINE V ComplexMulAdd(D d, V acc, V x, V h, V imagSigns)
{
    const V swapped = hn::Reverse2(d, x);
    return hn::MulAdd(swapped, hn::Mul(hn::DupOdd(h), imagSigns), hn::MulAdd(x, hn::DupEven(h), acc));
}
#endif

void ScalarMultiplyAdd(float* acc, const float* x, const float* h, int from, int to)
{
    for (int k = from; k < to; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}

void MultiplyAdd(float* HWY_RESTRICT acc, const float* HWY_RESTRICT x, const float* HWY_RESTRICT h, int n)
{
    int k = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> d;
    const int perVector = (int)hn::Lanes(d) / 2; // complex values per vector
    const auto signs = hn::OddEven(hn::Set(d, 1.0f), hn::Set(d, -1.0f));
    for (; k + perVector <= n; k += perVector)
        hn::StoreU(ComplexMulAdd(d, hn::LoadU(d, acc + 2 * k), hn::LoadU(d, x + 2 * k), hn::LoadU(d, h + 2 * k), signs),
                   d, acc + 2 * k);
#endif
    ScalarMultiplyAdd(acc, x, h, k, n);
}

void MultiplyAddRealKernel(float* HWY_RESTRICT acc, const float* HWY_RESTRICT x, const float* HWY_RESTRICT h, int n)
{
    if (n < 2)
    {
        MultiplyAdd(acc, x, h, n);
        return;
    }
    const int m = n / 2;
    // Bins below n / 2 meet the stored half as it is.
    MultiplyAdd(acc, x, h, m);

    // Bins j from n / 2 up meet conj(h[n - j]): the stored half read backwards.
    int j = m;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> d;
    const hn::Repartition<double, decltype(d)> pairs; // one lane per complex value
    const int perVector = (int)hn::Lanes(d) / 2;
    const auto signs = hn::OddEven(hn::Set(d, -1.0f), hn::Set(d, 1.0f));
    for (; j + perVector <= n; j += perVector)
    {
        const auto backwards = hn::LoadU(d, h + 2 * (n - j - perVector + 1));
        const auto mirrored = hn::BitCast(d, hn::Reverse(pairs, hn::BitCast(pairs, backwards)));
        hn::StoreU(ComplexMulAdd(d, hn::LoadU(d, acc + 2 * j), hn::LoadU(d, x + 2 * j), mirrored, signs), d,
                   acc + 2 * j);
    }
#endif
    for (; j < n; ++j)
    {
        const int k = n - j;
        const float xr = x[2 * j], xi = x[2 * j + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * j] += xr * hr + xi * hi;
        acc[2 * j + 1] += xi * hr - xr * hi;
    }
}
} // namespace HWY_NAMESPACE
} // namespace kelvo_spectrum
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvo_spectrum
{
HWY_EXPORT(MultiplyAdd);
HWY_EXPORT(MultiplyAddRealKernel);
} // namespace kelvo_spectrum

void complexMultiplyAdd(std::complex<float>* acc, const std::complex<float>* x, const std::complex<float>* h,
                        int n) noexcept
{
    // std::complex<float> is laid out as two floats, real first.
    HWY_DYNAMIC_DISPATCH(kelvo_spectrum::MultiplyAdd)(reinterpret_cast<float*>(acc),
                                                      reinterpret_cast<const float*>(x),
                                                      reinterpret_cast<const float*>(h), n);
}

int realSpectrumSize(int n) noexcept
{
    constexpr int perLine = 64 / (int)sizeof(std::complex<float>);
    return (n / 2 + 1 + perLine - 1) / perLine * perLine;
}

void storeRealSpectrum(const std::complex<float>* full, int n, std::complex<float>* half) noexcept
{
    const int m = n / 2;
    half[0] = {full[0].real(), 0.0f};
    for (int k = 1; k < m; ++k)
        half[k] = 0.5f * (full[k] + std::conj(full[n - k]));
    if (m > 0)
        half[m] = {full[m].real(), 0.0f};
    for (int k = m + 1; k < realSpectrumSize(n); ++k)
        half[k] = {};
}

void complexMultiplyAddRealKernel(std::complex<float>* acc, const std::complex<float>* x,
                                  const std::complex<float>* half, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(kelvo_spectrum::MultiplyAddRealKernel)(reinterpret_cast<float*>(acc),
                                                                reinterpret_cast<const float*>(x),
                                                                reinterpret_cast<const float*>(half), n);
}
#endif
