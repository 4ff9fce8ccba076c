#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <mutex>

/**
    FFTW's planner keeps global state: making or destroying a plan while another thread does the
    same corrupts it (only executing a plan is thread-safe). JUCE serialises its own FFTW plans with
    a lock of its own, which our plans cannot take, so every plan in the process is made and
    destroyed under this one lock instead: FftwComplexTransform's, and JUCE's through makeJuceFft().
    Never taken on the audio thread.
*/
std::mutex& fftwPlannerMutex() noexcept;

/** Destroys a JUCE FFT (and its FFTW plans) under fftwPlannerMutex(). */
struct JuceFftDeleter
{
    void operator()(juce::dsp::FFT* fft) const noexcept;
};

using JuceFft = std::unique_ptr<juce::dsp::FFT, JuceFftDeleter>;

/** Makes a JUCE FFT of 2^order points with its FFTW plans made under fftwPlannerMutex(). */
JuceFft makeJuceFft(int order);
