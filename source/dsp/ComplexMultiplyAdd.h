#pragma once

#include <complex>

/** acc[k] += x[k] * h[k] for k < n: the multiply-accumulate of spectra that dominates a partitioned
    convolution. Vectorised on the best instruction set this CPU offers (picked at run time); plain
    std::complex arithmetic guards every product against NaN with a branch, which keeps compilers from
    vectorising it. */
void complexMultiplyAdd(std::complex<float>* acc, const std::complex<float>* x, const std::complex<float>* h,
                        int n) noexcept;

/** How many complex values hold the spectrum of a real signal of n points (n a power of two): bins 0
    to n / 2, the rest being their mirror images, padded to whole 64-byte lines so that spectra stored
    one after another stay aligned. */
int realSpectrumSize(int n) noexcept;

/** Stores the half of an n-point spectrum of a real signal that determines it (realSpectrumSize(n)
    values). Bins k and n - k of the transform hold conjugate values up to rounding; the mean of the
    two is kept, with the real-valued bins 0 and n / 2 exactly real. */
void storeRealSpectrum(const std::complex<float>* full, int n, std::complex<float>* half) noexcept;

/** acc[k] += x[k] * H[k] for k < n, where H is a real signal's spectrum stored by storeRealSpectrum:
    H[k] = half[k] up to n / 2 and conj(half[n - k]) above. A convolver's kernels are real, so this
    reads half the kernel data of complexMultiplyAdd for the same products; in a session of many
    instances that is memory each block no longer brings back into the cache. */
void complexMultiplyAddRealKernel(std::complex<float>* acc, const std::complex<float>* x,
                                  const std::complex<float>* half, int n) noexcept;
