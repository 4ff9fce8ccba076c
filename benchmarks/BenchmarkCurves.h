#pragma once

#include "dsp/EQBand.h"

#include <cmath>
#include <vector>

// The curves the benchmarks run, as band settings (type, slope choice, frequency, gain, Q).
struct BenchBand
{
    int type, slopeChoice;
    float freq, gain, q;
};

// A typical mix-bus curve: cuts at both ends, two shelves and two bells, every band static.
inline std::vector<BenchBand> sixBandCurve()
{
    return {{EQBand::lowCut, 3, 30.0f, 0.0f, 0.7f},      {EQBand::lowShelf, 1, 120.0f, 2.0f, 0.7f},
            {EQBand::bell, 1, 400.0f, -3.0f, 1.5f},      {EQBand::bell, 1, 2500.0f, 2.5f, 1.0f},
            {EQBand::highShelf, 1, 9000.0f, 1.5f, 0.7f}, {EQBand::highCut, 1, 19000.0f, 0.0f, 0.7f}};
}

// Every band in use, as in the peer comparison: Bells log-spaced from 30 Hz to 16 kHz, alternating
// +6 and -6 dB, Q 2.
inline std::vector<BenchBand> twentyFourBellCurve()
{
    std::vector<BenchBand> curve;
    for (int b = 0; b < 24; ++b)
        curve.push_back({EQBand::bell, 1, (float)(30.0 * std::pow(16000.0 / 30.0, b / 23.0)),
                         b % 2 == 0 ? 6.0f : -6.0f, 2.0f});
    return curve;
}

inline std::vector<BenchBand> benchCurve(int bands)
{
    return bands == 24 ? twentyFourBellCurve() : sixBandCurve();
}
