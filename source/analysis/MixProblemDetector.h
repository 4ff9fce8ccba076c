#pragma once

#include "analysis/FrequencyAnalyzer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <limits>

/** One tonal problem area of a mix, with the corrective bell the editor offers for it. */
struct ProblemZone
{
    float lowHz;
    float highHz;
    /** Where the marker sits and where a corrective band is placed. */
    float centreHz;
    /** Label shown in the problem bar. */
    const char* name;
    /** Current finding: 0 none, 1 watch, 2 problem. */
    int level;
    float gainDb;
    float q;
    /** How far the zone's mean level may rise above the reference before it is watched, and before it
        is a problem. */
    float watchDb;
    float problemDb;
    /** How far the zone's mean level stood above the reference in the last run (dB); not a number when
        the zone was not judged (too quiet, or no sample rate). */
    float excessDb = std::numeric_limits<float>::quiet_NaN();
};

/** Watches the equaliser's output for six common tonal problems of a mix (too much sub-bass, boom,
    mud, boxiness, harshness, sibilance) and for phase and left/right balance trouble.

    Each zone's mean level (in dB) is compared with where a neutral, pink balance fitted to the rest of
    the programme's 60 Hz ... 16 kHz would put it, so pink noise shows nothing and the findings do not
    depend on loudness; reading the spectrum after the equaliser means a cut that removes the excess
    clears its flag. There is no hysteresis: each run recomputes everything from the current smoothed
    spectrum and meter values, whose own smoothing keeps the findings steady.
*/
class MixProblemDetector
{
public:
    static constexpr int kNumZones = 6;
    static constexpr int kNumBins = SpectrumAnalyzer::kNumBins;
    using Spectrum = std::array<float, kNumBins>;
    /** A zone quieter than this is not judged. */
    static constexpr double kSilenceDb = -90.0;
    /** How close (horizontally, in pixels) a click must be to a flagged zone's marker. */
    static constexpr float kClickTolerancePx = 14.0f;

    MixProblemDetector();

    /** Recomputes every zone's level from the output's smoothed spectrum (dB per bin, bin k at
        k * sampleRate / 4096 Hz). A sample rate that is not positive clears every zone. */
    void analyseSpectrum(const Spectrum& smoothedDb, double sampleRate);

    /** Recomputes the phase and balance finding from the output's correlation and channel levels
        (dB). A balance finding replaces the phase text, so only one message shows, while the level
        keeps the worse of the two. */
    void analyseStereo(float correlation, float leftDb, float rightDb);

    const std::array<ProblemZone, kNumZones>& getZones() const noexcept { return zones; }
    /** 0 none, 1 watch, 2 problem. */
    int getWarningLevel() const noexcept { return warningLevel; }
    /** Empty until the first analysis. */
    const juce::String& getWarningText() const noexcept { return warningText; }

    /** The first flagged zone, in table order, whose marker lies less than kClickTolerancePx from x;
        -1 when there is none. `xForHz` maps a frequency to the same horizontal position as the bar. */
    int flaggedZoneNear(float x, const std::function<float(float)>& xForHz) const;

    /** The bin that holds frequency hz, truncated and limited to the last bin. */
    static int binFor(double hz, double sampleRate) noexcept;
    /** Mean dB of bins a ... b, never bin 0 and always at least one bin. */
    static double meanDb(const Spectrum& spectrum, int a, int b) noexcept;

private:
    std::array<ProblemZone, kNumZones> zones;
    int warningLevel = 0;
    juce::String warningText;
};
