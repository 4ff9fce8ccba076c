#pragma once

#include <complex>

/** acc[k] += x[k] * h[k] for k < n: the multiply-accumulate of spectra that dominates a partitioned
    convolution. Vectorised on the best instruction set this CPU offers (picked at run time); plain
    std::complex arithmetic guards every product against NaN with a branch, which keeps compilers from
    vectorising it. */
void complexMultiplyAdd(std::complex<float>* acc, const std::complex<float>* x, const std::complex<float>* h,
                        int n) noexcept;
