#pragma once

#include "dsp/AlignedOversampler.h"

#include "plugin/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

// Drives the whole processor in its FIR and phase-correction modes and measures it from outside.
namespace phasetest
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

enum Mode
{
    zeroLatency = 0,
    natural = 1,
    linear = 2
};

inline void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plainValue));
}

inline void switchOffAllBands(KelvoEQAudioProcessor& p)
{
    for (int b = 0; b < kNumBands; ++b)
        setParam(p, KelvoEQAudioProcessor::bandID(b, "on"), 0.0f);
}

inline void setBand(KelvoEQAudioProcessor& p, int band, int type, float freq, float gain, float q,
                    int slopeChoice = 1)
{
    auto id = [band](const char* key) { return KelvoEQAudioProcessor::bandID(band, key); };
    setParam(p, id("on"), 1.0f);
    setParam(p, id("type"), (float)type);
    setParam(p, id("freq"), freq);
    setParam(p, id("gain"), gain);
    setParam(p, id("q"), q);
    setParam(p, id("slope"), (float)slopeChoice);
}

/** The oversampler's own rounded latency at a given order, as the processor builds it. */
inline int oversamplerLatency(int order)
{
    if (order == 0)
        return 0;
    AlignedOversampler os;
    os.prepare(2, order, 512);
    return os.getLatencySamples();
}

/** A processor prepared in the given mode with a flat curve unless the caller shapes it first. */
struct Rig
{
    Rig(int mode, int osOrder, bool offline, int block = 512, bool flat = true) : blockSize(block)
    {
        if (flat)
            switchOffAllBands(processor);
        setParam(processor, "procMode", (float)mode);
        setParam(processor, "osMode", (float)osOrder);
        processor.setNonRealtime(offline);
        processor.setRateAndBufferSizeDetails(kRate, block);
    }

    void prepare() { processor.prepareToPlay(kRate, blockSize); }

    /** Processes a mono-or-stereo signal in blocks; returns the output. */
    juce::AudioBuffer<float> run(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out(2, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int pos = 0; pos < input.getNumSamples(); pos += blockSize)
        {
            const int n = juce::jmin(blockSize, input.getNumSamples() - pos);
            juce::AudioBuffer<float> io(4, n);
            io.clear();
            for (int ch = 0; ch < 2; ++ch)
                io.copyFrom(ch, 0, input, juce::jmin(ch, input.getNumChannels() - 1), pos, n);
            processor.processBlock(io, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, pos, io, ch, 0, n);
        }
        return out;
    }

    /** Real time: runs silence until every designed kernel has reached the convolutions and their
        cross-fades are over. */
    void settle()
    {
        juce::AudioBuffer<float> silence(2, blockSize);
        silence.clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto inFlight = [this] {
            return processor.getPhaseProcessor().hasKernelInFlight() ||
                   processor.getPhaseFix().hasKernelInFlight();
        };
        while (inFlight() && std::chrono::steady_clock::now() < deadline)
        {
            run(silence);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A redesign can still be requested by the blocks just run (Phase Fix follows the bands'
        // glide): keep playing a while, with pauses the designers can use on a busy machine.
        for (int i = 0; i < 100; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int k = 0; k < juce::jmax(1, 4800 / blockSize); ++k)
                run(silence);
        }
    }

    int latency() const { return processor.getLatencySamples(); }

    int blockSize;
    KelvoEQAudioProcessor processor;
};

inline juce::AudioBuffer<float> impulse(int length, int at, float height = 1.0f)
{
    juce::AudioBuffer<float> b(2, length);
    b.clear();
    b.setSample(0, at, height);
    b.setSample(1, at, height);
    return b;
}

inline juce::AudioBuffer<float> noise(int length, juce::int64 seed, float amplitude = 0.25f)
{
    juce::AudioBuffer<float> b(2, length);
    juce::Random r(seed);
    for (int i = 0; i < length; ++i)
    {
        const float v = amplitude * (2.0f * r.nextFloat() - 1.0f);
        b.setSample(0, i, v);
        b.setSample(1, i, v);
    }
    return b;
}

/** Lag (0 ... maxLag) at which the output best matches the input, by cross-correlation. */
inline int bestLag(const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int maxLag)
{
    const int n = in.getNumSamples();
    int best = 0;
    double bestValue = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < n; ++i)
            sum += (double)in.getSample(0, i) * out.getSample(0, i + lag);
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

inline std::complex<double> dtft(const juce::AudioBuffer<float>& b, int channel, int start, int length,
                                 double f, double fs)
{
    const double w = 2.0 * kPi * f / fs;
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += (double)b.getSample(channel, start + n) * std::polar(1.0, -w * n);
    return sum;
}

inline double maxAbsDifference(const juce::AudioBuffer<float>& a, int aStart,
                               const juce::AudioBuffer<float>& b, int bStart, int length)
{
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            worst =
                std::max(worst, (double)std::abs(a.getSample(ch, aStart + i) - b.getSample(ch, bStart + i)));
    return worst;
}
} // namespace phasetest
