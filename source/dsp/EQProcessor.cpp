/*
 * Runs a bank of EQ bands over host audio and answers response queries for the graph. Each block
 * is cut into pieces no longer than the scratch capacity; each piece refreshes the bands (glide
 * and rebuild), runs the dynamic detectors, filters, and then applies solo differencing, auto
 * gain, trims and the bypass crossfade. Every band bumps the shared bandEdits counter on an edit,
 * and comparing it with seenEdits lets later blocks skip refreshing bands that are at rest. The
 * chainStale flag decides when the flattened cascade must be rebuilt from the bands' sections.
 * prepare() sizes the scratch storage, which the constructor leaves at a small usable size.
 */
#include "dsp/EQProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The floor for scratch length, so before prepare() a block is processed in pieces of at most 32
// samples.
constexpr int kMinScratch = 32;
// Time constant of the auto-gain power averages: at 48 kHz it spans 14400 samples, a per-sample
// coefficient of about 0.99993.
constexpr double kAutoGainSeconds = 0.3;
// A 10 ms linear bypass fade: at 48 kHz the step is 1/480 per sample, so a full fade takes 480
// samples.
constexpr double kBypassFadeSeconds = 0.01;
} // namespace

EQProcessor::EQProcessor()
{
    // Hooks every band to the shared counter that refreshBands() compares with seenEdits.
    for (auto& band : bands)
        band.countEditsIn(&bandEdits);

    // Usable before the first prepare(): small scratch, and longer blocks are cut to fit.
    detectorSignal.assign(kMinScratch, 0.0f);
    midSignal.assign(kMinScratch, 0.0f);
    sideSignal.assign(kMinScratch, 0.0f);
    sidechainSignal.assign(kMinScratch, 0.0f);
    soloDry.setSize(2, kMinScratch);
    bypassDry.setSize(2, kMinScratch);
    soloDry.clear();
    bypassDry.clear();
    capacity = kMinScratch;
}

void EQProcessor::prepare(double newSampleRate, int newNumChannels, int maxBlockSamples)
{
    // A non-positive rate falls back to 44100, and the channel count is held to 1 or 2.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    numChannels = std::clamp(newNumChannels, 1, 2);

    for (auto& band : bands)
        band.prepare(sampleRate, numChannels);

    inputPower = 0.0;
    outputPower = 0.0;
    autoGainFactor = 1.0;
    // For example, exp(-1 / 14400) at 48 kHz.
    autoGainCoeff = std::exp(-1.0 / (kAutoGainSeconds * sampleRate));

    // A zero or tiny maxBlockSamples still leaves 32 samples; 512 gives 512.
    capacity = std::max(kMinScratch, maxBlockSamples);

    for (auto* v : {&detectorSignal, &midSignal, &sideSignal, &sidechainSignal})
        v->assign((size_t)capacity, 0.0f);

    soloDry.setSize(2, capacity);
    bypassDry.setSize(2, capacity);
    soloDry.clear();
    bypassDry.clear();
    // The bands' memory was just cleared: the chain's copy of it is dropped, not handed back.
    cascade.discard();
    // Forces the next block to rebuild the chain and tick every band, whatever the edit counter
    // says.
    chainStale = true;
    bandsAtRest = false;

    // Snaps the mix to the current bypass state, so no fade plays right after preparing.
    bypassMix = isBypassed() ? 1.0f : 0.0f;
}

void EQProcessor::setReferenceCascade(bool shouldUseReference) noexcept
{
    // The reference loop filters with the bands' own memory, so the chain hands it back first.
    cascade.clear();
    chainStale = true;
    referenceCascade = shouldUseReference;
}

// A numSamples of 0 skips the glide and only rebuilds bands already marked dirty, which is how the
// dynamics pass applies new gains. Returns whether any band was rebuilt.
bool EQProcessor::updateAllCoefficients(int numSamples) noexcept
{
    bool rebuilt = false;
    for (auto& band : bands)
    {
        if (numSamples >= 1)
            band.tickSmoothing(numSamples);

        if (band.isDirty())
        {
            band.buildCascade();
            band.clearDirty();
            rebuilt = true;
        }
    }
    // Never clears a stale flag; only rebuildChain() does.
    chainStale = chainStale || rebuilt;
    return rebuilt;
}

void EQProcessor::refreshBands(int numSamples) noexcept
{
    // An edit since the last block may have changed any band: glide and rebuild them all.
    const auto edits = bandEdits.load(std::memory_order_relaxed);
    // The counter only changes on an edit, so an unchanged count means no band needs another look
    // unless glides or detectors are still moving.
    if (edits != seenEdits)
    {
        seenEdits = edits;
        bandsAtRest = false;
        chainStale = true;
    }
    if (bandsAtRest)
        return;

    const bool moved = updateAllCoefficients(numSamples);
    dynamicActive = anyDynamicBand();
    soloing = anySolo();
    // No band moved this block and no detector moves one: the next ticks would change nothing.
    bandsAtRest = !moved && !dynamicActive;
}

//==============================================================================
void EQProcessor::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int total = buffer.getNumSamples();
    const int numCh = buffer.getNumChannels();

    if (numCh <= 0 || total <= 0)
        return;

    const bool sidechainAvailable =
        sidechain != nullptr && sidechain->getNumChannels() > 0 && sidechain->getNumSamples() >= total;

    auto* const* channels = buffer.getArrayOfWritePointers();

    // Oversized host blocks are cut into pieces rather than growing the scratch storage
    // here: the audio thread must not allocate.
    for (int start = 0; start < total; start += capacity)
        processPiece({channels, numCh, std::min(numCh, 2), start, std::min(capacity, total - start)},
                     sidechainAvailable);
}

void EQProcessor::processPiece(const Block& b, bool sidechainAvailable) noexcept
{
    const int n = b.numSamples;

    // Bands keep gliding even while fully bypassed, so un-bypassing starts from current settings.
    refreshBands(n);

    const bool bypassOn = isBypassed();
    const float targetMix = bypassOn ? 1.0f : 0.0f;

    if (bypassOn && bypassMix >= 0.999f)
    {
        // Fully bypassed: the dry input is left untouched.
        bypassMix = 1.0f;
        return;
    }

    const bool fading = std::abs(bypassMix - targetMix) > 0.0001f;

    if (fading)
        for (int ch = 0; ch < b.filtered; ++ch)
            bypassDry.copyFrom(ch, 0, b.channels[ch] + b.start, n);

    applyTrim(inputGain, b);

    // Both powers average over the same stretch of audio whatever the block length: the
    // per-sample coefficient raised to the block length.
    const double blockCoeff = autoGain ? std::pow(autoGainCoeff, (double)n) : 0.0;

    if (autoGain)
        inputPower = blockCoeff * inputPower + (1.0 - blockCoeff) * meanSquare(b);

    if (dynamicActive)
    {
        // The detectors hear the trimmed input before any band filters it; the rebuild that
        // follows applies their new gains in this same piece.
        runDynamics(b, sidechainAvailable);
        updateAllCoefficients(0);
    }

    if (soloing)
        for (int ch = 0; ch < b.filtered; ++ch)
            soloDry.copyFrom(ch, 0, b.channels[ch] + b.start, n);

    runBands(b, soloing);

    // Soloing plays what the soloed bands add or remove, not the bands' full output.
    if (soloing)
        for (int ch = 0; ch < b.filtered; ++ch)
            juce::FloatVectorOperations::subtract(b.channels[ch] + b.start, soloDry.getReadPointer(ch), n);

    if (autoGain && !soloing)
    {
        // Skipped while soloing, so the difference signal is never level-matched. With inputPower
        // 0.04 and outputPower 0.01, r = 2 and a factor of 1 moves to 1.05.
        outputPower = blockCoeff * outputPower + (1.0 - blockCoeff) * meanSquare(b);

        // On near-silent output the factor is held rather than dividing by almost nothing.
        if (outputPower > 1e-9)
        {
            const double r = std::sqrt(inputPower / outputPower);
            autoGainFactor = 0.95 * autoGainFactor + 0.05 * std::clamp(r, 0.25, 4.0);
            applyGain((float)autoGainFactor, b);
        }
    }

    applyTrim(outputGain, b);

    if (fading)
        crossfadeToTarget(b, targetMix);
    else
        bypassMix = targetMix;
}

void EQProcessor::crossfadeToTarget(const Block& b, float targetMix) noexcept
{
    // Linear ramp that stops exactly on the target; bypassDry holds the piece from index 0, hence
    // getSample(ch, i).
    const float step = (float)(1.0 / (kBypassFadeSeconds * sampleRate));
    float mix = bypassMix;

    for (int i = 0; i < b.numSamples; ++i)
    {
        mix = mix < targetMix ? std::min(mix + step, targetMix) : std::max(mix - step, targetMix);

        for (int ch = 0; ch < b.filtered; ++ch)
        {
            float& out = b.channels[ch][b.start + i];
            out = out * (1.0f - mix) + bypassDry.getSample(ch, i) * mix;
        }
    }

    bypassMix = mix;
}

//==============================================================================
void EQProcessor::runDynamics(const Block& b, bool sidechainAvailable) noexcept
{
    const int n = b.numSamples;
    // The detector input is the average of the filtered channels, one mono signal that all bands
    // share.
    const float channelScale = 1.0f / (float)b.filtered;

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < b.filtered; ++ch)
            sum += b.channels[ch][b.start + i];
        detectorSignal[(size_t)i] = sum * channelScale;
    }

    if (sidechainAvailable)
    {
        // The sidechain is folded to mono from at most its first two channels.
        const int scChannels = std::min(sidechain->getNumChannels(), 2);
        const float scScale = 1.0f / (float)scChannels;

        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < scChannels; ++ch)
                sum += sidechain->getSample(ch, b.start + i);
            sidechainSignal[(size_t)i] = sum * scScale;
        }
    }

    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[i];

        if (!(band.isEnabled() && band.isDynamicOn()))
            continue;

        // Each band picks the sidechain through its own flag, and only when the sidechain is
        // available.
        const bool useSidechain = sidechainAvailable && extScFlags[i];
        band.processDynamics(useSidechain ? sidechainSignal.data() : detectorSignal.data(), n);
    }
}

bool EQProcessor::isAudible(int band, bool soloActive) const noexcept
{
    // Soloing mutes every enabled band that is not soloed.
    return bands[band].isEnabled() && (!soloActive || isSolo(band));
}

void EQProcessor::runBands(const Block& b, bool soloActive) noexcept
{
    if (referenceCascade)
    {
        runBandsReference(b, soloActive);
        return;
    }

    // The chain is also rebuilt when the number of filtered channels differs from the one it was
    // built for.
    if (chainStale || b.filtered != chainFiltered)
        rebuildChain(b, soloActive);
    cascade.process(b.channels[0] + b.start, b.filtered > 1 ? b.channels[1] + b.start : nullptr,
                    b.numSamples);
}

void EQProcessor::rebuildChain(const Block& b, bool soloActive) noexcept
{
    // Consecutive bands that filter the left/right pair make one run, and so do consecutive
    // mid/side bands; a run ends wherever the pair changes, which keeps the bands' order.
    cascade.clear();
    // For example, bands in stereo, mid, side, left order form three runs: [stereo], [mid, side],
    // [left]. In mono every band is treated as stereo.
    bool runIsMidSide = false;

    for (int i = 0; i < numBands; ++i)
    {
        if (!isAudible(i, soloActive))
            continue;

        auto& band = bands[i];
        const int states = band.getNumChannels();
        const int mode = b.filtered == 1 ? (int)EQBand::stereo : band.getChannelMode();
        const bool midSide = mode == EQBand::mid || mode == EQBand::side;

        // The lane is the state index: left, mid and mono use state 0; right and side state 1.
        const bool lane0 =
            0 < states && (mode == EQBand::stereo || mode == EQBand::left || mode == EQBand::mid);
        // Lane 1 needs a second filtered channel and a band prepared with two states.
        const bool lane1 = 1 < states && b.filtered > 1 &&
                           (mode == EQBand::stereo || mode == EQBand::right || mode == EQBand::side);

        if (midSide != runIsMidSide)
        {
            cascade.endRun(runIsMidSide);
            runIsMidSide = midSide;
        }

        for (int k = 0; k < band.getNumSections(); ++k)
            cascade.add(band.getSection(k), lane0, lane1);
    }

    // Closes the last run, whatever its kind.
    cascade.endRun(runIsMidSide);
    chainStale = false;
    chainFiltered = b.filtered;
}

void EQProcessor::runBandsReference(const Block& b, bool soloActive) noexcept
{
    const int n = b.numSamples;

    for (int i = 0; i < numBands; ++i)
    {
        if (!isAudible(i, soloActive))
            continue;

        auto& band = bands[i];
        const int states = band.getNumChannels();
        const int mode = band.getChannelMode();

        // Stereo or mono: each channel runs through its own state, and a band with one state
        // leaves the right channel alone.
        if (b.filtered == 1 || mode == EQBand::stereo)
        {
            for (int ch = 0; ch < b.filtered; ++ch)
                if (ch < states)
                    band.processChannel(b.channels[ch] + b.start, n, ch);
        }
        else if (mode == EQBand::left)
        {
            if (0 < states)
                band.processChannel(b.channels[0] + b.start, n, 0);
        }
        else if (mode == EQBand::right)
        {
            if (1 < states)
                band.processChannel(b.channels[1] + b.start, n, 1);
        }
        else
        {
            runMidSideBand(band, mode == EQBand::mid ? 0 : 1, b);
        }
    }
}

void EQProcessor::runMidSideBand(EQBand& band, int state, const Block& b) noexcept
{
    // Each mid/side band encodes and decodes for itself, so bands in different channel
    // modes can follow each other in any order.
    const int n = b.numSamples;
    float* l = b.channels[0] + b.start;
    float* r = b.channels[1] + b.start;
    float* m = midSignal.data();
    float* s = sideSignal.data();

    for (int i = 0; i < n; ++i)
    {
        // l = 1, r = 0.5 gives m = 0.75, s = 0.25, and decoding returns 1 and 0.5. The half not
        // chosen passes through unchanged.
        m[i] = (l[i] + r[i]) * 0.5f;
        s[i] = (l[i] - r[i]) * 0.5f;
    }

    // Without the needed state the encode and decode still run, which only adds float rounding.
    if (state < band.getNumChannels())
        band.processChannel(state == 0 ? m : s, n, state);

    for (int i = 0; i < n; ++i)
    {
        l[i] = m[i] + s[i];
        r[i] = m[i] - s[i];
    }
}

//==============================================================================
bool EQProcessor::anySolo() const noexcept
{
    for (int i = 0; i < numBands; ++i)
        if (isSolo(i))
            return true;

    return false;
}

bool EQProcessor::anyDynamicBand() const noexcept
{
    // Walks the whole bands array, not only the first numBands.
    for (const auto& band : bands)
        if (band.isEnabled() && band.isDynamicOn())
            return true;

    return false;
}

void EQProcessor::applyTrim(float dB, const Block& b) noexcept
{
    // The usual setting, without a pow() per block.
    if (dB == 0.0f)
        return;
    // At -100 dB or below the signal is muted; -6 dB gives about 0.501.
    const double gain = dB > -100.0f ? std::pow(10.0, 0.05 * dB) : 0.0;

    if (std::abs(gain - 1.0) > 1e-6)
        applyGain((float)gain, b);
}

void EQProcessor::applyGain(float gain, const Block& b) noexcept
{
    // Gain covers every host channel, including those past the filtered two.
    for (int ch = 0; ch < b.numChannels; ++ch)
        juce::FloatVectorOperations::multiply(b.channels[ch] + b.start, gain, b.numSamples);
}

double EQProcessor::meanSquare(const Block& b) noexcept
{
    double sum = 0.0;

    for (int ch = 0; ch < b.filtered; ++ch)
    {
        const float* x = b.channels[ch] + b.start;
        for (int i = 0; i < b.numSamples; ++i)
            sum += (double)x[i] * (double)x[i];
    }

    // The divisor is never zero: process() only builds non-empty pieces with at least one channel.
    return sum / (double)(b.numSamples * b.filtered);
}

//==============================================================================
double EQProcessor::getMagnitudeAt(double frequency) const noexcept
{
    // Uses the same inclusion rule as the audio path: enabled, and soloed when any solo is on.
    if (isBypassed())
        return 1.0;

    const bool soloActive = anySolo();
    double magnitude = 1.0;

    for (int i = 0; i < numBands; ++i)
        if (bands[i].isEnabled() && (!soloActive || isSolo(i)))
            magnitude *= std::abs(bands[i].getResponseAt(frequency));

    return magnitude;
}

EQProcessor::CompositeResponse EQProcessor::getCompositeResponse() const noexcept
{
    CompositeResponse composite;
    // Bypassed leaves numIncluded at 0, whose magnitude is 1 at every frequency.
    if (isBypassed())
        return composite;

    const bool soloActive = anySolo();
    for (int i = 0; i < numBands; ++i)
        if (bands[i].isEnabled() && (!soloActive || isSolo(i)))
            composite.bands[(size_t)composite.numIncluded++] = bands[i].getResponseCoefficients();
    return composite;
}

double EQProcessor::CompositeResponse::magnitudeAt(double frequency) const noexcept
{
    // The magnitudes of cascaded bands multiply: 2.0 and 0.5 give a flat 1.0.
    double magnitude = 1.0;
    for (int i = 0; i < numIncluded; ++i)
        magnitude *= std::abs(EQBand::responseOf(bands[(size_t)i], frequency));
    return magnitude;
}

std::complex<double> EQProcessor::getResponseAt(double frequency) const noexcept
{
    if (isBypassed())
        return {1.0, 0.0};

    const bool soloActive = anySolo();
    std::complex<double> response(1.0, 0.0);

    for (int i = 0; i < numBands; ++i)
        if (bands[i].isEnabled() && (!soloActive || isSolo(i)))
            response *= bands[i].getResponseAt(frequency);

    return response;
}
