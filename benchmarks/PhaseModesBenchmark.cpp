#include "BenchmarkCurves.h"
#include "ProcessorCurve.h"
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

void setCurve(EQProcessor& eq, const std::vector<BenchBand>& curve)
{
    for (int i = 0; i < EQProcessor::numBands; ++i)
        eq.getBand(i).setEnabled(false);
    for (size_t i = 0; i < curve.size(); ++i)
    {
        auto& band = eq.getBand((int)i);
        band.setEnabled(true);
        band.setType(curve[i].type);
        band.setSlope(EQBand::slopeForChoice(curve[i].slopeChoice));
        band.setTargetFrequency(curve[i].freq);
        band.setTargetGain(curve[i].gain);
        band.setTargetQ(curve[i].q);
    }
}

// Parameter listeners post asynchronous updates, which need a message manager.
void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
}
} // namespace

// Arguments: processing mode, oversampling order, Phase Fix on, offline (non-real-time) rendering, block
// sizes (0 a steady block, 1 sizes that change call by call, cycling through sizes that never line up
// with a prepared 1024, 2 one block of 1000 and then a steady 1024), the prepared block size, and the
// curve (6 bands of a mix bus, or 24 Bells).
static void BM_ProcessorStereo48k(benchmark::State& state)
{
    ensureJuce();
    juce::ScopedNoDenormals noDenormals;

    const int blockSize = (int)state.range(5);
    KelvoEQAudioProcessor processor;
    setCurve(processor, benchCurve((int)state.range(6)));
    setParam(processor, "procMode", (float)state.range(0));
    setParam(processor, "osMode", (float)state.range(1));
    setParam(processor, "phaseFix", state.range(2) != 0 ? 1.0f : 0.0f);
    setParam(processor, "phaseFixAmt", 1.0f);
    processor.setNonRealtime(state.range(3) != 0);
    processor.setRateAndBufferSizeDetails(kSampleRate, blockSize);
    processor.prepareToPlay(kSampleRate, blockSize);

    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::Random random(1);
    auto refill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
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
        refill();
        int n = varying ? kVaryingSizes[call++ % 8] : blockSize;
        if (oneOddBlock && call++ == 0)
            n = 1000;
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        // Manual timing of the call alone: pausing the timer costs more than a small block takes.
        const auto t0 = std::chrono::steady_clock::now();
        processor.processBlock(view, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        samples += n;
    }

    state.counters["realtime_factor"] =
        benchmark::Counter((double)samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["latency"] = processor.getLatencySamples();
}
BENCHMARK(BM_ProcessorStereo48k)
    ->ArgNames({"mode", "os", "phasefix", "offline", "vary", "block", "bands"})
    // Zero Latency at every factor, and with Phase Fix at 1x.
    ->Args({0, 0, 0, 0, 0, 1024, 6})
    ->Args({0, 1, 0, 0, 0, 1024, 6})
    ->Args({0, 2, 0, 0, 0, 1024, 6})
    ->Args({0, 3, 0, 0, 0, 1024, 6})
    ->Args({0, 0, 1, 0, 0, 1024, 6})
    // Natural and Linear Phase at 1x and 8x, real time.
    ->Args({1, 0, 0, 0, 0, 1024, 6})
    ->Args({1, 3, 0, 0, 0, 1024, 6})
    ->Args({2, 0, 0, 0, 0, 1024, 6})
    ->Args({2, 3, 0, 0, 0, 1024, 6})
    // Offline rendering (kernels designed in place before the block) for comparison.
    ->Args({1, 0, 0, 1, 0, 1024, 6})
    ->Args({2, 0, 0, 1, 0, 1024, 6})
    ->Args({2, 3, 0, 1, 0, 1024, 6})
    // Block sizes that change call by call.
    ->Args({0, 0, 0, 0, 1, 1024, 6})
    ->Args({1, 0, 0, 0, 1, 1024, 6})
    ->Args({2, 0, 0, 0, 1, 1024, 6})
    ->Args({2, 3, 0, 0, 1, 1024, 6})
    ->Args({1, 0, 0, 0, 2, 1024, 6})
    ->Args({2, 0, 0, 0, 2, 1024, 6})
    // The peer comparison's curve, 24 Bells, at small and large blocks: every mode, 8x, Phase Fix.
    ->Args({0, 0, 0, 0, 0, 64, 24})
    ->Args({0, 0, 0, 0, 0, 1024, 24})
    ->Args({1, 0, 0, 0, 0, 64, 24})
    ->Args({1, 0, 0, 0, 0, 1024, 24})
    ->Args({2, 0, 0, 0, 0, 64, 24})
    ->Args({2, 0, 0, 0, 0, 1024, 24})
    ->Args({0, 3, 0, 0, 0, 64, 24})
    ->Args({0, 3, 0, 0, 0, 1024, 24})
    ->Args({0, 0, 1, 0, 0, 64, 24})
    ->Args({0, 0, 1, 0, 0, 1024, 24})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Linear-phase kernel design for every kernel length the modes use, at the rate that length runs at.
static void BM_LinearPhaseKernelDesign(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const int order = juce::roundToInt(std::log2((double)n));
    const double fs = kSampleRate * juce::jmax(1, n / 4096);

    EQProcessor eq;
    setCurve(eq, sixBandCurve());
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
    setCurve(eq, sixBandCurve());
    eq.prepare(fs, 2, 1024);
    AllPassKernelDesigner designer;
    designer.prepare(order);

    for (auto _ : state)
        benchmark::DoNotOptimize(designer.design(eq, fs, AllPassKernelDesigner::balanced).data());
}
BENCHMARK(BM_AllPassKernelDesign)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
