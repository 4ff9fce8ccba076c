#include "analysis/MixProblemDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Zone table in bar order. Low-frequency zones need a larger excess before they count: mixes differ
// most down there, and many carry more low end than a pink balance by design.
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

/** The mean of value(k) over bins a ... b, never bin 0 and always at least one bin. */
template <typename Value>
double meanOverBins(int a, int b, Value value)
{
    const int first = std::max(a, 1);
    const int last = std::max(b, first);
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += value(k);
    return sum / (last - first + 1);
}

/** Mean of bins lo ... hi, or NaN when the range is empty (its top lies below its bottom). */
double rangeMean(const MixProblemDetector::Spectrum& spectrum, int lo, int hi)
{
    return std::max(hi, 1) < lo ? std::nan("") : MixProblemDetector::meanDb(spectrum, lo, hi);
}

/** How much lower than bin 1 a pink spectrum reads at bin k (dB). The analyser's bins are equally wide,
    so pink noise, with equal power in every octave, puts half the power per bin one octave up: 3.01 dB
    per octave, 10 log10(k) in all. Pink noise through the analyser measures -3.02 dB per octave from
    60 Hz to 16 kHz, within 0.1 dB of this line in every octave. */
double pinkTiltDb(int bin)
{
    return 10.0 * std::log10((double)bin);
}

/** The programme's neutral balance: the pink line that fits its spectrum over a range of bins best (in
    the least-squares sense, on a log-frequency axis), given as the line's level at bin 1.

    With the slope fixed, that fit is the mean of the bins with the pink tilt taken out, each bin
    weighted by the part of an octave it spans (about 1/k), so every octave counts the same. A plain mean
    over the linearly spaced bins would rest three quarters on 4 ... 16 kHz, and a programme whose top
    octaves fall faster than pink would read as excess everywhere below them. The slope stays fixed
    rather than fitted: a fitted slope would take a bass-heavy or dull balance for neutral and hide it.

    A zone is judged against the line fitted to the rest of the range. Fitted with the zone in it, the
    zone's own excess would lift the line by its share of the eight octaves (a whole octave raised by
    10 dB, by about 1.2 dB) and so blunt every threshold; without it, a zone raised by 10 dB reads
    10 dB. */
class NeutralLine
{
public:
    NeutralLine(const MixProblemDetector::Spectrum& s, int lo, int hi)
        : spectrum(s), first(std::max(lo, 1)), last(std::max(hi, first)), whole(sums(first, last))
    {
    }

    /** The line fitted without bins a ... b (taken as MixProblemDetector::meanDb takes them). */
    double levelWithout(int a, int b) const
    {
        const int zoneFirst = std::max(a, 1);
        const auto zone = sums(std::max(zoneFirst, first), std::min(std::max(b, zoneFirst), last));
        const double weight = whole.weight - zone.weight;
        // Only at absurdly low sample rates can a zone cover the whole range; it then meets the whole line.
        return weight > 1.0e-9 ? (whole.level - zone.level) / weight : whole.level / whole.weight;
    }

private:
    struct Sums
    {
        double level = 0.0;
        double weight = 0.0;
    };

    Sums sums(int a, int b) const
    {
        Sums out;
        for (int k = a; k <= b; ++k)
        {
            const double weight = 1.0 / k;
            out.level += weight * (spectrum[(size_t)k] + pinkTiltDb(k));
            out.weight += weight;
        }
        return out;
    }

    const MixProblemDetector::Spectrum& spectrum;
    const int first, last;
    const Sums whole;
};
} // namespace

MixProblemDetector::MixProblemDetector() : zones(kZones) {}

int MixProblemDetector::binFor(double hz, double sampleRate) noexcept
{
    const double binHz = sampleRate / (2.0 * kNumBins);
    return std::min((int)(hz / binHz), kNumBins - 1);
}

double MixProblemDetector::meanDb(const Spectrum& spectrum, int a, int b) noexcept
{
    return meanOverBins(a, b, [&spectrum](int k) { return (double)spectrum[(size_t)k]; });
}

void MixProblemDetector::analyseSpectrum(const Spectrum& smoothedDb, double sampleRate)
{
    for (auto& zone : zones)
    {
        zone.level = 0;
        zone.excessDb = std::numeric_limits<float>::quiet_NaN();
    }
    if (!(sampleRate > 0.0))
        return;

    const NeutralLine neutral(smoothedDb, binFor(kReferenceLowHz, sampleRate),
                              binFor(kReferenceHighHz, sampleRate));

    for (auto& zone : zones)
    {
        const int lo = binFor(zone.lowHz, sampleRate), hi = binFor(zone.highHz, sampleRate);
        const double m = rangeMean(smoothedDb, lo, hi);
        // NaN (an empty range) fails this test too.
        if (!(m >= kSilenceDb))
            continue;
        // The neutral line averaged over the zone's own bins, as the zone's level is.
        const double reference = neutral.levelWithout(lo, hi) - meanOverBins(lo, hi, pinkTiltDb);
        const double r = m - reference;
        zone.excessDb = (float)r;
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
