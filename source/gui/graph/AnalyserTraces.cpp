/*
 * Turns a dB-per-bin spectrum into a drawable trace. buildPath converts each bin to linear
 * amplitude once, then gives every pixel column a frequency on a log scale and averages the finite
 * bins in a narrow window around it. It converts the result back to dB and applies the tilt. It
 * then smooths the levels twice, maps them to heights with yForLevel, and joins them with Bezier
 * segments.
 */
#include "gui/graph/AnalyserTraces.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kFloorDb = SpectrumDisplay::floorDb;
// A 1/48-octave window either side of a column's frequency.
constexpr double kWindowLow = 0.9856632;
constexpr double kWindowHigh = 1.0145453;

// The int cast truncates toward zero, and the lower limit keeps bin 0 out of every average.
int clampBin(double bin)
{
    return juce::jlimit(1, SpectrumAnalyzer::kNumBins - 1, (int)bin);
}

// A 1-4-6-4-1 kernel read from an unsmoothed copy; the first two and last two levels are left as
// they are.
void smooth(std::vector<float>& levels)
{
    const size_t n = levels.size();
    std::vector<float> previous(levels);
    for (size_t i = 2; i + 2 < n; ++i)
        levels[i] = (previous[i - 2] + 4.0f * previous[i - 1] + 6.0f * previous[i] + 4.0f * previous[i + 1] +
                     previous[i + 2]) /
                    16.0f;
}
} // namespace

float SpectrumDisplay::yForLevel(float levelDb, juce::Rectangle<float> area)
{
    // For example, -45 dB gives (-45 + 96) / 102 = 0.5, halfway up the area.
    const float norm = std::isfinite(levelDb) ? juce::jlimit(0.0f, 1.0f, (levelDb - floorDb) / (topDb - floorDb)) : 0.0f;
    return area.getBottom() - norm * area.getHeight();
}

void SpectrumDisplay::buildPath(juce::Path& path, const Bins& binsDb, double sampleRate,
                                juce::Rectangle<float> area, bool closed) const
{
    if (!(sampleRate > 0.0) || area.getWidth() <= 1.0f)
        return;

    const int columns = (int)area.getWidth();
    const double binHz = sampleRate / (double)SpectrumAnalyzer::kFftSize;
    std::vector<float> xs((size_t)columns + 1), levels((size_t)columns + 1);

    // Linear amplitude of every bin once, rather than once per column that covers it; NaN marks a bin
    // whose level is not finite and takes no part in the averages.
    std::array<double, SpectrumAnalyzer::kNumBins> amplitude;
    for (size_t k = 0; k < amplitude.size(); ++k)
        amplitude[k] = std::isfinite(binsDb[k]) ? std::pow(10.0, (double)binsDb[k] * 0.05)
                                                : std::numeric_limits<double>::quiet_NaN();

    for (int o = 0; o <= columns; ++o)
    {
        const double u = juce::jlimit(0.0, 1.0, (double)o / (double)area.getWidth());
        // u runs from 0 to 1, giving 20 Hz at the left edge and 20 kHz at the right; halfway
        // across is about 632 Hz.
        const double f = 20.0 * std::pow(1000.0, u);
        const int lo = clampBin(std::floor(f * kWindowLow / binHz));
        // At low frequencies the window can be narrower than one bin, so hi never drops below lo
        // and each column reads at least one bin.
        const int hi = juce::jmax(lo, clampBin(std::ceil(f * kWindowHigh / binHz)));

        double sum = 0.0;
        int counted = 0;
        for (int k = lo; k <= hi; ++k)
            if (!std::isnan(amplitude[(size_t)k]))
            {
                sum += amplitude[(size_t)k];
                ++counted;
            }
        const double mean = counted > 0 ? sum / counted : 0.0;
        // A column with no finite bin, or a near-silent mean, reads as the floor.
        float level = (counted > 0 && mean > 1.0e-9) ? (float)(20.0 * std::log10(mean)) : kFloorDb;
        if (!std::isfinite(level))
            level = kFloorDb;
        // Floor-level columns stay on the floor. The pivot is 1 kHz, where log2 is 0; 3 dB/oct
        // adds 6 dB at 4 kHz.
        if (level > -95.0f && tiltDbPerOct != 0.0f)
            level += tiltDbPerOct * (float)std::log2(f / 1000.0);

        xs[(size_t)o] = area.getX() + (float)o;
        levels[(size_t)o] = level;
    }

    if (levels.size() > 4)
    {
        smooth(levels);
        smooth(levels);
    }

    const size_t n = levels.size();
    if (n < 2)
        return;

    std::vector<juce::Point<float>> points(n);
    for (size_t i = 0; i < n; ++i)
    {
        points[i] = {xs[i], yForLevel(levels[i], area)};
    }

    // Catmull-Rom through the points, as cubic Bezier segments.
    path.startNewSubPath(points[0]);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // At each end the end point stands in for its missing neighbour.
        const auto& p0 = points[i == 0 ? 0 : i - 1];
        const auto& p1 = points[i];
        const auto& p2 = points[i + 1];
        const auto& p3 = points[juce::jmin(n - 1, i + 2)];
        path.cubicTo(p1 + (p2 - p0) / 6.0f, p2 - (p3 - p1) / 6.0f, p2);
    }

    if (closed)
    {
        path.lineTo(points[n - 1].x, area.getBottom());
        path.lineTo(area.getX(), area.getBottom());
        path.closeSubPath();
    }
}
