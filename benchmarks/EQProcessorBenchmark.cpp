#include "dsp/EQProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 1024;

// A typical mix-bus curve: cuts at both ends, two shelves and two bells, every band static
// (the steady state that dominates a session).
void setSixBandCurve(EQProcessor& eq)
{
    struct Band
    {
        int type, slope;
        float freq, gain, q;
    };
    const Band curve[] = {
        {EQBand::lowCut, 24, 30.0f, 0.0f, 0.7f},      {EQBand::lowShelf, 12, 120.0f, 2.0f, 0.7f},
        {EQBand::bell, 12, 400.0f, -3.0f, 1.5f},      {EQBand::bell, 12, 2500.0f, 2.5f, 1.0f},
        {EQBand::highShelf, 12, 9000.0f, 1.5f, 0.7f}, {EQBand::highCut, 12, 19000.0f, 0.0f, 0.7f}};

    for (int i = 0; i < EQProcessor::numBands; ++i)
        eq.getBand(i).setEnabled(false);

    for (int i = 0; i < 6; ++i)
    {
        auto& band = eq.getBand(i);
        band.setEnabled(true);
        band.setType(curve[i].type);
        band.setSlope(curve[i].slope);
        band.setTargetFrequency(curve[i].freq);
        band.setTargetGain(curve[i].gain);
        band.setTargetQ(curve[i].q);
    }
}
} // namespace

static void BM_EQProcessorSixBandStereo(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EQProcessor eq;
    setSixBandCurve(eq);
    eq.prepare(kSampleRate, 2, kBlockSize);

    juce::AudioBuffer<float> buffer(2, kBlockSize);
    juce::Random random(1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlockSize; ++i)
            buffer.setSample(ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        eq.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    // Seconds of audio processed per second of CPU time: the real-time factor.
    state.counters["realtime_factor"] = benchmark::Counter(
        (double)state.iterations() * kBlockSize / kSampleRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kBlockSize);
}
BENCHMARK(BM_EQProcessorSixBandStereo);
