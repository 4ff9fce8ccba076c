#include "BenchmarkCurves.h"
#include "dsp/EQProcessor.h"

#include <benchmark/benchmark.h>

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
} // namespace

// Arguments: bands in use (6, a mix-bus curve, or 24 Bells) and block size. Every band static: the steady
// state that dominates a session.
static void BM_EQProcessorStereo(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int blockSize = (int)state.range(1);
    EQProcessor eq;
    setCurve(eq, benchCurve((int)state.range(0)));
    eq.prepare(kSampleRate, 2, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        eq.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    // Seconds of audio processed per second of CPU time: the real-time factor.
    state.counters["realtime_factor"] = benchmark::Counter(
        (double)state.iterations() * blockSize / kSampleRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_EQProcessorStereo)->ArgNames({"bands", "block"})->ArgsProduct({{6, 24}, {64, 1024}});
