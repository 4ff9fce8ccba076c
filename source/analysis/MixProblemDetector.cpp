#include "analysis/MixProblemDetector.h"

#include <cmath>

namespace
{
// Zone table in bar order. Low-frequency zones need a larger excess before they count, as a mix
// naturally carries more level down there.
constexpr std::array<ProblemZone, MixProblemDetector::kNumZones> kZones{{
    {20.0f, 30.0f, 25.0f, "SUB", 0, -4.0f, 0.7f, 5.0f, 9.0f},
    {80.0f, 120.0f, 100.0f, "BOOM", 0, -4.0f, 1.5f, 5.0f, 9.0f},
    {200.0f, 400.0f, 300.0f, "MUD", 0, -3.0f, 1.4f, 4.0f, 8.0f},
    {400.0f, 600.0f, 500.0f, "BOX", 0, -3.0f, 1.6f, 4.0f, 8.0f},
    {2000.0f, 4000.0f, 3000.0f, "HARSH", 0, -3.0f, 2.0f, 4.0f, 8.0f},
    {5000.0f, 8000.0f, 6500.0f, "SIBIL", 0, -3.0f, 3.0f, 4.0f, 8.0f},
}};

constexpr double kReferenceLowHz = 60.0;
constexpr double kReferenceHighHz = 16000.0;
constexpr double kNoLevelDb = -120.0;

/** Mean of bins lo ... hi, or NaN when the range is empty (its top lies below its bottom). */
double rangeMean(const MixProblemDetector::Spectrum& spectrum, int lo, int hi)
{
    return std::max(hi, 1) < lo ? std::nan("") : MixProblemDetector::meanDb(spectrum, lo, hi);
}
} // namespace

MixProblemDetector::MixProblemDetector() : zones(kZones) {}

int MixProblemDetector::binFor(double hz, double sampleRate) noexcept
{
    const double binHz = sampleRate / (2.0 * kNumBins);
    return std::min((int)(hz / binHz), kNumBins - 1);
}

double MixProblemDetector::meanDb(const Spectrum& spectrum, int a, int b) noexcept
{
    const int first = std::max(a, 1);
    const int last = std::max(b, first);
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += spectrum[(size_t)k];
    return sum / (last - first + 1);
}

void MixProblemDetector::analyseSpectrum(const Spectrum& smoothedDb, double sampleRate)
{
    if (!(sampleRate > 0.0))
    {
        for (auto& zone : zones)
            zone.level = 0;
        return;
    }

    const double measured = rangeMean(smoothedDb, binFor(kReferenceLowHz, sampleRate), binFor(kReferenceHighHz, sampleRate));
    const double reference = std::isnan(measured) ? kNoLevelDb : measured;

    for (auto& zone : zones)
    {
        const double m = rangeMean(smoothedDb, binFor(zone.lowHz, sampleRate), binFor(zone.highHz, sampleRate));
        // NaN (an empty range) fails this test too.
        if (!(m >= kSilenceDb))
        {
            zone.level = 0;
            continue;
        }
        const double r = m - reference;
        zone.level = r >= zone.problemDb ? 2 : r >= zone.watchDb ? 1 : 0;
    }
}

void MixProblemDetector::analyseStereo(float correlation, float leftDb, float rightDb)
{
    // A correlation that is not a number fails both tests and reads as fine.
    if (correlation < 0.3f)
    {
        warningText = "PHASE RISK " + juce::String(correlation, 2);
        warningLevel = 2;
    }
    else if (correlation < 0.5f)
    {
        warningText = "PHASE WATCH " + juce::String(correlation, 2);
        warningLevel = 1;
    }
    else
    {
        warningText = "PHASE OK";
        warningLevel = 0;
    }

    // A difference that is not a number fails both tests and adds nothing.
    const float difference = std::abs(leftDb - rightDb);
    if (difference > 3.0f)
    {
        warningText = "L/R IMBALANCE " + juce::String(difference, 1) + "dB";
        warningLevel = 2;
    }
    else if (difference > 2.0f)
    {
        warningText = "L/R OFFSET " + juce::String(difference, 1) + "dB";
        warningLevel = std::max(warningLevel, 1);
    }
}

int MixProblemDetector::flaggedZoneNear(float x, const std::function<float(float)>& xForHz) const
{
    for (int i = 0; i < kNumZones; ++i)
    {
        const auto& zone = zones[(size_t)i];
        if (zone.level > 0 && std::abs(x - xForHz(zone.centreHz)) < kClickTolerancePx)
            return i;
    }
    return -1;
}
