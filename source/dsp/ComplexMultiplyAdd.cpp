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

void MultiplyAdd(float* HWY_RESTRICT acc, const float* HWY_RESTRICT x, const float* HWY_RESTRICT h, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int)hn::Lanes(d);
    int k = 0;
    // Real and imaginary parts are separated on load, so each product is four plain multiply-adds.
    for (; k + lanes <= n; k += lanes)
    {
        hn::Vec<decltype(d)> xr, xi, hr, hi, ar, ai;
        hn::LoadInterleaved2(d, x + 2 * k, xr, xi);
        hn::LoadInterleaved2(d, h + 2 * k, hr, hi);
        hn::LoadInterleaved2(d, acc + 2 * k, ar, ai);
        ar = hn::NegMulAdd(xi, hi, hn::MulAdd(xr, hr, ar));
        ai = hn::MulAdd(xi, hr, hn::MulAdd(xr, hi, ai));
        hn::StoreInterleaved2(ar, ai, d, acc + 2 * k);
    }
    for (; k < n; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}
} // namespace HWY_NAMESPACE
} // namespace kelvo_spectrum
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvo_spectrum
{
HWY_EXPORT(MultiplyAdd);
} // namespace kelvo_spectrum

void complexMultiplyAdd(std::complex<float>* acc, const std::complex<float>* x, const std::complex<float>* h,
                        int n) noexcept
{
    // std::complex<float> is laid out as two floats, real first.
    HWY_DYNAMIC_DISPATCH(kelvo_spectrum::MultiplyAdd)(reinterpret_cast<float*>(acc),
                                                      reinterpret_cast<const float*>(x),
                                                      reinterpret_cast<const float*>(h), n);
}
#endif
