#pragma once

#include "analysis/FrequencyAnalyzer.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Turns the analysers' dB-per-bin spectra into the traces behind the response curves: each pixel
    column averages the bins within 1/48 octave of its frequency, the levels are smoothed, an optional
    display tilt pivots them around 1 kHz, and a Catmull-Rom spline joins the points. The traces use
    their own -96 ... +6 dB scale over the given area. */
class SpectrumDisplay
{
public:
    using Bins = std::array<float, SpectrumAnalyzer::kNumBins>;

    SpectrumDisplay(const SpectrumAnalyzer& pre, const SpectrumAnalyzer& post) : preAnalyzer(&pre), postAnalyzer(&post)
    {
    }

    /** Fills path with the trace of binsDb over area; closed traces run down to the area's bottom so
        they can be filled. Leaves the path untouched for an analyser that has no sample rate or an area
        too narrow to draw in. */
    void buildPath(juce::Path& path, const Bins& binsDb, double sampleRate, juce::Rectangle<float> area,
                   bool closed) const;

    /** The traces' scale: floorDb at the area's bottom, topDb at its top (a non-finite level reads as the
        floor). The dynamic bands' thresholds are drawn on it too, against the spectrum they act on. */
    static constexpr float floorDb = -96.0f, topDb = 6.0f;
    static float yForLevel(float levelDb, juce::Rectangle<float> area);

    const SpectrumAnalyzer* preAnalyzer;
    const SpectrumAnalyzer* postAnalyzer;
    bool showInput = true;
    float tiltDbPerOct = 0.0f;
};
