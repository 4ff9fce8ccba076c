#include "dsp/EQProcessor.h"
#include "dsp/KernelDesigners.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 1024;

struct BandSetting
{
    int type, slopeChoice;
    float freq, gain, q;
};

// The same mix-bus curve as the engine benchmark: cuts at both ends, two shelves, two bells.
const BandSetting kCurve[] = {
    {EQBand::lowCut, 3, 30.0f, 0.0f, 0.7f},      {EQBand::lowShelf, 1, 120.0f, 2.0f, 0.7f},
    {EQBand::bell, 1, 400.0f, -3.0f, 1.5f},      {EQBand::bell, 1, 2500.0f, 2.5f, 1.0f},
    {EQBand::highShelf, 1, 9000.0f, 1.5f, 0.7f}, {EQBand::highCut, 1, 19000.0f, 0.0f, 0.7f}};

void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plain)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plain));
}

void setSixBandCurve(KelvoEQAudioProcessor& p)
{
    for (int b = 0; b < kNumBands; ++b)
        setParam(p, KelvoEQAudioProcessor::bandID(b, "on"), 0.0f);
    for (int b = 0; b < 6; ++b)
    {
        auto id = [b](const char* key) { return KelvoEQAudioProcessor::bandID(b, key); };
        setParam(p, id("on"), 1.0f);
        setParam(p, id("type"), (float)kCurve[b].type);
        setParam(p, id("slope"), (float)kCurve[b].slopeChoice);
        setParam(p, id("freq"), kCurve[b].freq);
        setParam(p, id("gain"), kCurve[b].gain);
        setParam(p, id("q"), kCurve[b].q);
    }
}

void setSixBandCurve(EQProcessor& eq)
{
    for (int i = 0; i < EQProcessor::numBands; ++i)
        eq.getBand(i).setEnabled(false);
    for (int i = 0; i < 6; ++i)
    {
        auto& band = eq.getBand(i);
        band.setEnabled(true);
        band.setType(kCurve[i].type);
        band.setSlope(EQBand::slopeForChoice(kCurve[i].slopeChoice));
        band.setTargetFrequency(kCurve[i].freq);
        band.setTargetGain(kCurve[i].gain);
        band.setTargetQ(kCurve[i].q);
    }
}

// Parameter listeners post asynchronous updates, which need a message manager.
void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
}
} // namespace

// Arguments: processing mode, oversampling order, Phase Fix on, offline (non-real-time) rendering, and
// block sizes: 0 a steady 1024, 1 sizes that change call by call (cycling through sizes that never line
// up with the prepared 1024), 2 one block of 1000 and then a steady 1024.
static void BM_ProcessorStereo48k(benchmark::State& state)
{
    ensureJuce();
    juce::ScopedNoDenormals noDenormals;

    KelvoEQAudioProcessor processor;
    setSixBandCurve(processor);
    setParam(processor, "procMode", (float)state.range(0));
    setParam(processor, "osMode", (float)state.range(1));
    setParam(processor, "phaseFix", state.range(2) != 0 ? 1.0f : 0.0f);
    setParam(processor, "phaseFixAmt", 1.0f);
    processor.setNonRealtime(state.range(3) != 0);
    processor.setRateAndBufferSizeDetails(kSampleRate, kBlockSize);
    processor.prepareToPlay(kSampleRate, kBlockSize);

    juce::AudioBuffer<float> buffer(4, kBlockSize);
    juce::Random random(1);
    auto refill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlockSize; ++i)
                buffer.setSample(ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    };
    juce::MidiBuffer midi;

    // Let the designers deliver their kernels and the convolutions finish their cross-fades.
    for (int i = 0; i < 200; ++i)
    {
        refill();
        processor.processBlock(buffer, midi);
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    static constexpr int kVaryingSizes[] = {1000, 24, 1017, 512, 999, 1024, 333, 700};
    const bool varying = state.range(4) == 1;
    const bool oneOddBlock = state.range(4) == 2;
    std::int64_t samples = 0;
    int call = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        refill();
        int n = varying ? kVaryingSizes[call++ % 8] : kBlockSize;
        if (oneOddBlock && call++ == 0)
            n = 1000;
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        state.ResumeTiming();
        processor.processBlock(view, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
        samples += n;
    }

    state.counters["realtime_factor"] =
        benchmark::Counter((double)samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["latency"] = processor.getLatencySamples();
}
BENCHMARK(BM_ProcessorStereo48k)
    ->ArgNames({"mode", "os", "phasefix", "offline", "vary"})
    // Zero Latency at every factor, and with Phase Fix at 1x.
    ->Args({0, 0, 0, 0, 0})
    ->Args({0, 1, 0, 0, 0})
    ->Args({0, 2, 0, 0, 0})
    ->Args({0, 3, 0, 0, 0})
    ->Args({0, 0, 1, 0, 0})
    // Natural and Linear Phase at 1x and 8x, real time.
    ->Args({1, 0, 0, 0, 0})
    ->Args({1, 3, 0, 0, 0})
    ->Args({2, 0, 0, 0, 0})
    ->Args({2, 3, 0, 0, 0})
    // Offline rendering (kernels designed in place before the block) for comparison.
    ->Args({1, 0, 0, 1, 0})
    ->Args({2, 0, 0, 1, 0})
    ->Args({2, 3, 0, 1, 0})
    // Block sizes that change call by call.
    ->Args({0, 0, 0, 0, 1})
    ->Args({1, 0, 0, 0, 1})
    ->Args({2, 0, 0, 0, 1})
    ->Args({2, 3, 0, 0, 1})
    ->Args({1, 0, 0, 0, 2})
    ->Args({2, 0, 0, 0, 2})
    ->Unit(benchmark::kMicrosecond);

// Linear-phase kernel design for every kernel length the modes use, at the rate that length runs at.
static void BM_LinearPhaseKernelDesign(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const int order = juce::roundToInt(std::log2((double)n));
    const double fs = kSampleRate * juce::jmax(1, n / 4096);

    EQProcessor eq;
    setSixBandCurve(eq);
    eq.prepare(fs, 2, 1024);
    LinearPhaseKernelDesigner designer;
    designer.prepare(order);

    for (auto _ : state)
        benchmark::DoNotOptimize(designer.design(eq, fs).data());
}
BENCHMARK(BM_LinearPhaseKernelDesign)->RangeMultiplier(2)->Range(512, 32768)->Unit(benchmark::kMillisecond);

// Phase-correction kernel design, 1024 to 8192 samples.
static void BM_AllPassKernelDesign(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const int order = juce::roundToInt(std::log2((double)n));
    const double fs = kSampleRate * (n / 1024);

    EQProcessor eq;
    setSixBandCurve(eq);
    eq.prepare(fs, 2, 1024);
    AllPassKernelDesigner designer;
    designer.prepare(order);

    for (auto _ : state)
        benchmark::DoNotOptimize(designer.design(eq, fs, AllPassKernelDesigner::balanced).data());
}
BENCHMARK(BM_AllPassKernelDesign)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
