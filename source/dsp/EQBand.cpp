#include "dsp/EQBand.h"
#include "dsp/EngineTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Low/high shelf of the cookbook family, written into one section.
void setShelf(Biquad& s, bool isLow, double A, double cosw, double alpha) noexcept
{
    const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

    if (isLow)
        s.setCoefficients(
            A * ((A + 1.0) - (A - 1.0) * cosw + twoSqrtAAlpha), 2.0 * A * ((A - 1.0) - (A + 1.0) * cosw),
            A * ((A + 1.0) - (A - 1.0) * cosw - twoSqrtAAlpha), (A + 1.0) + (A - 1.0) * cosw + twoSqrtAAlpha,
            -2.0 * ((A - 1.0) + (A + 1.0) * cosw), (A + 1.0) + (A - 1.0) * cosw - twoSqrtAAlpha);
    else
        s.setCoefficients(
            A * ((A + 1.0) + (A - 1.0) * cosw + twoSqrtAAlpha), -2.0 * A * ((A - 1.0) + (A + 1.0) * cosw),
            A * ((A + 1.0) + (A - 1.0) * cosw - twoSqrtAAlpha), (A + 1.0) - (A - 1.0) * cosw + twoSqrtAAlpha,
            2.0 * ((A - 1.0) - (A + 1.0) * cosw), (A + 1.0) - (A - 1.0) * cosw - twoSqrtAAlpha);
}

// The log-domain glide shared by frequency and Q; returns the new working value.
float glideLog(float current, float target, double k) noexcept
{
    const double lc = std::log(std::max((double)current, 0.001));
    const double lt = std::log(std::max((double)target, 0.001));

    if (std::abs(lt - lc) < 0.0001)
        return target;

    return (float)std::exp(lc + (lt - lc) * k);
}
} // namespace

//==============================================================================
void Biquad::setIdentity() noexcept
{
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
}

void Biquad::setCoefficients(double b0u, double b1u, double b2u, double a0u, double a1u, double a2u) noexcept
{
    // Divide rather than multiply by 1/a0: a flat bell then normalises to exactly b0 = 1 and
    // equal numerator and denominator, i.e. a bit-exact identity.
    b0 = b0u / a0u;
    b1 = b1u / a0u;
    b2 = b2u / a0u;
    a1 = a1u / a0u;
    a2 = a2u / a0u;
}

void Biquad::resetState() noexcept
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
}

void Biquad::process(float* samples, int numSamples, int state) noexcept
{
    // Work on locals so the compiler keeps the state in registers across the loop.
    double z1 = s1[state], z2 = s2[state];

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        samples[i] = (float)y;
    }

    s1[state] = z1;
    s2[state] = z2;
}

//==============================================================================
int EQBand::slopeForChoice(int choice) noexcept
{
    return kSlopeDbPerOct[(size_t)std::clamp(choice, 0, (int)kSlopeDbPerOct.size() - 1)];
}

EQBand::EQBand() noexcept
{
    buildCascade();
}

void EQBand::prepare(double newSampleRate, int newNumChannels) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    numChannels = std::clamp(newNumChannels, 1, 2);
    dirty = true;

    envelope = 0.0;
    dynGain = 0.0;
    publishedDynGain.store(0.0f);

    freq = targetFreq.load(std::memory_order_relaxed);
    gain = targetGain.load(std::memory_order_relaxed);
    q = targetQ.load(std::memory_order_relaxed);

    updateEnvelopeCoefficients();

    for (auto& s : sections)
        s.resetState();

    detector.resetState();

    buildCascade();
    dirty = false;
    noteEdit();
}

//==============================================================================
void EQBand::setEnabled(bool shouldBeEnabled) noexcept
{
    if (shouldBeEnabled != enabled.load(std::memory_order_relaxed))
    {
        enabled.store(shouldBeEnabled, std::memory_order_relaxed);
        noteEdit();
    }
}

void EQBand::setType(int newType) noexcept
{
    if (newType != type.load(std::memory_order_relaxed))
    {
        type.store(newType, std::memory_order_relaxed);
        dirty = true;
        noteEdit();
    }
}

void EQBand::setTargetFrequency(float hz) noexcept
{
    if (!(hz == targetFreq.load(std::memory_order_relaxed)))
    {
        targetFreq.store(hz, std::memory_order_relaxed);
        dirty = true;
        noteEdit();
    }
}

void EQBand::setTargetGain(float dB) noexcept
{
    if (!(dB == targetGain.load(std::memory_order_relaxed)))
    {
        targetGain.store(dB, std::memory_order_relaxed);
        dirty = true;
        noteEdit();
    }
}

void EQBand::setTargetQ(float newQ) noexcept
{
    if (!(newQ == targetQ.load(std::memory_order_relaxed)))
    {
        targetQ.store(newQ, std::memory_order_relaxed);
        dirty = true;
        noteEdit();
    }
}

void EQBand::setSlope(int dbPerOctave) noexcept
{
    if (dbPerOctave != slope)
    {
        slope = dbPerOctave;
        dirty = true;
        noteEdit();
    }
}

void EQBand::setChannelMode(int newMode) noexcept
{
    const int mode = std::clamp(newMode, 0, 4);
    if (mode != channelMode.load(std::memory_order_relaxed))
    {
        channelMode.store(mode, std::memory_order_relaxed);
        noteEdit();
    }
}

void EQBand::setDynamicOn(bool shouldBeOn) noexcept
{
    if (shouldBeOn != dynOn.load(std::memory_order_relaxed))
    {
        dynOn.store(shouldBeOn, std::memory_order_relaxed);
        dirty = true;
        noteEdit();
    }
}

void EQBand::setDynamicThreshold(float dB) noexcept
{
    dynThreshold.store(dB, std::memory_order_relaxed);
}

void EQBand::setDynamicRatio(float ratio) noexcept
{
    // Written so that a NaN also lands on 1: a ratio below 1 would turn the cut into a boost.
    dynRatio = ratio >= 1.0f ? ratio : 1.0f;
}

void EQBand::setDynamicAttack(float ms) noexcept
{
    if (!(ms == dynAttack))
    {
        dynAttack = ms;
        updateEnvelopeCoefficients();
    }
}

void EQBand::setDynamicRelease(float ms) noexcept
{
    if (!(ms == dynRelease))
    {
        dynRelease = ms;
        updateEnvelopeCoefficients();
    }
}

void EQBand::updateEnvelopeCoefficients() noexcept
{
    attackCoeff = std::exp(-1.0 / (sampleRate * std::max((double)dynAttack, 0.1) * 0.001));
    releaseCoeff = std::exp(-1.0 / (sampleRate * std::max((double)dynRelease, 1.0) * 0.001));
}

bool EQBand::snapToTargets() noexcept
{
    const float tf = targetFreq.load(std::memory_order_relaxed);
    const float tg = targetGain.load(std::memory_order_relaxed);
    const float tq = targetQ.load(std::memory_order_relaxed);

    if (freq == tf && gain == tg && q == tq)
        return false;

    freq = tf;
    gain = tg;
    q = tq;
    dirty = true;
    noteEdit();
    return true;
}

//==============================================================================
double EQBand::designFrequency(double hz) const noexcept
{
    // Written so that a NaN frequency is designed at the floor instead of poisoning the cascade.
    if (!(hz >= 10.0))
        return 10.0;

    return std::min(hz, 0.49 * sampleRate);
}

void EQBand::buildCascade() noexcept
{
    for (auto& s : sections)
        s.setIdentity();

    const double w0 = 2.0 * kPi * designFrequency(freq) / sampleRate;
    const double effectiveGain = gain + (dynOn.load(std::memory_order_relaxed) ? dynGain : 0.0);
    const int t = type.load(std::memory_order_relaxed);

    switch (t)
    {
    case bell:
    case lowShelf:
    case highShelf:
    case notch:
    case bandPass:
        designSingleSection(t, w0, effectiveGain);
        numSections = 1;
        break;

    case tiltShelf:
        designTilt(w0, effectiveGain);
        break;

    case lowCut:
    case highCut:
        designCut(t == lowCut, w0);
        break;

    default:
        numSections = 1; // unknown types pass audio unchanged
        break;
    }

    publishCascade();
}

void EQBand::designSingleSection(int designType, double w0, double effectiveGain) noexcept
{
    const double A = std::pow(10.0, effectiveGain / 40.0);
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * (q > 0.01f ? (double)q : 0.01));
    auto& s = sections[0];

    switch (designType)
    {
    case bell:
        s.setCoefficients(1.0 + alpha * A, -2.0 * cosw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosw,
                          1.0 - alpha / A);
        break;
    case lowShelf:
        setShelf(s, true, A, cosw, alpha);
        break;
    case highShelf:
        setShelf(s, false, A, cosw, alpha);
        break;
    case notch:
        s.setCoefficients(1.0, -2.0 * cosw, 1.0, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
        break;
    case bandPass:
        s.setCoefficients(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
        break;
    default:
        break;
    }
}

void EQBand::designTilt(double w0, double effectiveGain) noexcept
{
    // Each shelf takes half of the tilt, with opposite signs, so the curve crosses 0 dB at the
    // band frequency. The shelf Q is fixed: the tilt is a broad gesture, not a resonance.
    const double cosw = std::cos(w0);
    const double alphaT = std::sin(w0) / 1.414;
    setShelf(sections[0], true, std::pow(10.0, -effectiveGain / 80.0), cosw, alphaT);
    setShelf(sections[1], false, std::pow(10.0, effectiveGain / 80.0), cosw, alphaT);
    numSections = 2;
}

void EQBand::designCut(bool isLowCut, double w0) noexcept
{
    // Butterworth of order N: an odd order starts with a first-order section; the pole
    // pairs follow, each with its own Q, so the whole cascade is -3 dB at the frequency.
    const int order = std::clamp(slope / 6, 1, 20);
    const double cosw = std::cos(w0);
    const double sinw = std::sin(w0);
    int written = 0;

    if ((order & 1) != 0)
    {
        const double K = std::tan(w0 * 0.5);
        auto& s = sections[written++];

        if (isLowCut)
            s.setCoefficients(1.0, -1.0, 0.0, 1.0 + K, K - 1.0, 0.0);
        else
            s.setCoefficients(K, K, 0.0, 1.0 + K, K - 1.0, 0.0);
    }

    for (int k = 0; k < order / 2 && written < maxSections; ++k)
    {
        const double theta =
            (order & 1) == 0 ? (2 * k + 1) * kPi / (2.0 * order) : (k + 1) * kPi / (double)order;
        const double alphaK = sinw * std::cos(theta);
        auto& s = sections[written++];

        if (isLowCut)
            s.setCoefficients((1.0 + cosw) * 0.5, -(1.0 + cosw), (1.0 + cosw) * 0.5, 1.0 + alphaK,
                              -2.0 * cosw, 1.0 - alphaK);
        else
            s.setCoefficients((1.0 - cosw) * 0.5, 1.0 - cosw, (1.0 - cosw) * 0.5, 1.0 + alphaK, -2.0 * cosw,
                              1.0 - alphaK);
    }

    numSections = std::clamp(written, 1, maxSections);
}

void EQBand::publishCascade() noexcept
{
    SharedCascade::Snapshot snap;
    snap.sampleRate = sampleRate;
    snap.numSections = numSections;

    for (int i = 0; i < maxSections; ++i)
        snap.sections[(size_t)i] = {sections[i].b0, sections[i].b1, sections[i].b2, sections[i].a1,
                                    sections[i].a2};

    shared.publish(snap);
}

//==============================================================================
void EQBand::tickSmoothing(int numSamples) noexcept
{
    const float tf = targetFreq.load(std::memory_order_relaxed);
    const float tg = targetGain.load(std::memory_order_relaxed);
    const float tq = targetQ.load(std::memory_order_relaxed);

    if (freq == tf && gain == tg && q == tq)
        return;

    const double k = 1.0 - std::exp(numSamples / (sampleRate * -0.012));

    freq = glideLog(freq, tf, k);

    if (std::abs(tg - gain) < 0.001f)
        gain = tg;
    else
        gain = (float)(gain + (tg - gain) * k);

    q = glideLog(q, tq, k);

    dirty = true;
}

std::complex<double> EQBand::getResponseAt(double frequency) const noexcept
{
    if (!isEnabled())
        return {1.0, 0.0};
    return responseOf(shared.read(), frequency);
}

SharedCascade::Snapshot EQBand::getResponseCoefficients() const noexcept
{
    if (!isEnabled())
    {
        SharedCascade::Snapshot passThrough;
        passThrough.numSections = 0;
        return passThrough;
    }
    return shared.read();
}

std::complex<double> EQBand::responseOf(const SharedCascade::Snapshot& snap, double frequency) noexcept
{
    if (snap.numSections < 1)
        return {1.0, 0.0};

    const double w = 2.0 * kPi * frequency / snap.sampleRate;
    const std::complex<double> z1(std::cos(w), -std::sin(w));
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h(1.0, 0.0);

    for (int i = 0; i < std::min(snap.numSections, maxSections); ++i)
    {
        const auto& s = snap.sections[(size_t)i];
        h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    }

    return h;
}

//==============================================================================
void EQBand::processChannel(float* samples, int numSamples, int state) noexcept
{
    for (int i = 0; i < numSections; ++i)
        sections[i].process(samples, numSamples, state);
}

void EQBand::designDetector() noexcept
{
    // Constant 0 dB peak band-pass around the target (not the gliding) frequency, so the
    // detector listens where the user put the band, not where it currently is.
    const double w0 = 2.0 * kPi * designFrequency(targetFreq.load(std::memory_order_relaxed)) / sampleRate;
    const double alpha = std::sin(w0) * 0.5;
    detector.setCoefficients(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha);
}

void EQBand::showDynamicGain(float dB) noexcept
{
    if ((double)dB == dynGain)
        return;
    dynGain = dB;
    publishedDynGain.store(dB);
    dirty = true;
    noteEdit();
}

void EQBand::processDynamics(const float* source, int numSamples) noexcept
{
    if (source == nullptr)
    {
        if (dynGain != 0.0)
        {
            dynGain = 0.0;
            publishedDynGain.store(0.0f);
            dirty = true;
        }
        return;
    }

    designDetector();

    double env = envelope;

    for (int i = 0; i < numSamples; ++i)
    {
        const double y = (float)detector.processSample(source[i], 0);
        const double p = y * y;
        const double c = p > env ? attackCoeff : releaseCoeff;
        env = c * env + (1.0 - c) * p;
    }

    envelope = env;

    const double level = 20.0 * std::log10(std::sqrt(std::max(env, 1e-12)));
    const double over = level - dynThreshold.load(std::memory_order_relaxed);
    double target = over > 0.0 ? -(1.0 - 1.0 / dynRatio) * over : 0.0;

    // A boosted band may at most be pulled back to flat, never turned into a cut.
    const double boost = targetGain.load(std::memory_order_relaxed);
    if (boost > 0.0)
        target = std::max(target, -boost);

    target = std::clamp(target, -24.0, 24.0);

    const double c = std::pow(dynGain > target ? attackCoeff : releaseCoeff, (double)numSamples);
    dynGain = c * dynGain + (1.0 - c) * target;

    publishedDynGain.store((float)dynGain);
    dirty = true;
}
