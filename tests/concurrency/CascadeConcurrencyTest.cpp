// Built with -fsanitize=thread (see CMakeLists.txt in this folder): the graph and the FIR
// kernel designers evaluate band responses without a lock while the audio thread rebuilds the
// cascades. ThreadSanitizer must find no race, and every read must come from one complete
// coefficient set.

#include "dsp/EQProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double kFs = 48000.0;
constexpr double kProbe = 4000.0;

struct Setting
{
    int type, slope;
    float freq, gain, q;
};

// Two settings whose cascades differ in every coefficient and in the section count: a read
// that mixed them would give neither response.
constexpr Setting kA{EQBand::bell, 12, 1000.0f, 12.0f, 1.0f};
constexpr Setting kB{EQBand::lowCut, 120, 5000.0f, 0.0f, 0.7f};

void apply(EQBand& band, const Setting& s)
{
    band.setType(s.type);
    band.setSlope(s.slope);
    band.setTargetFrequency(s.freq);
    band.setTargetGain(s.gain);
    band.setTargetQ(s.q);
}

std::complex<double> referenceResponse(const Setting& s)
{
    EQBand band;
    apply(band, s);
    band.prepare(kFs, 2);
    return band.getResponseAt(kProbe);
}
} // namespace

TEST(CascadeConcurrency, ReadersSeeCompleteCascadesWhileTheAudioThreadRebuilds)
{
    EQProcessor eq;

    for (int i = 1; i < EQProcessor::numBands; ++i)
    {
        auto& band = eq.getBand(i);
        band.setTargetFrequency(50.0f * (float)(i + 1));
        band.setTargetGain((float)(i % 7) - 3.0f);
        band.setDynamicOn(i % 3 == 0);
        band.setDynamicThreshold(-40.0f);
    }

    apply(eq.getBand(0), kA);
    eq.prepare(kFs, 2, 256);

    const auto responseA = referenceResponse(kA);
    const auto responseB = referenceResponse(kB);
    ASSERT_NE(responseA, responseB);

    std::atomic<bool> done{false};
    std::atomic<long> torn{0}, nonFinite{0}, reads{0};
    long rebuilds = 0;

    // The audio thread: every block switches band 0 between the two settings (snapped, so it is
    // rebuilt without a glide), moves the other bands' targets so they glide and rebuild, runs
    // the dynamics, and flips solo and bypass, which the composite readers also look at.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 256);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);

            for (int n = 0; std::chrono::steady_clock::now() < until; ++n)
            {
                auto& band0 = eq.getBand(0);
                apply(band0, (n & 1) != 0 ? kB : kA);
                band0.snapToTargets();

                for (int i = 1; i < EQProcessor::numBands; ++i)
                    eq.getBand(i).setTargetGain((float)((n + i) % 13) - 6.0f);

                eq.setSolo(5, (n % 5) == 0);
                eq.setBypass((n % 17) == 0);

                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    const float x = (float)std::sin(0.07 * (n * 256 + i));
                    block.setSample(0, i, x);
                    block.setSample(1, i, -x);
                }

                eq.process(block);
                ++rebuilds;
            }

            done = true;
        });

    // The kernel designers' kind of reader: one band, checked for a complete coefficient set.
    auto bandReader = [&]
    {
        while (!done)
        {
            const auto h = eq.getBand(0).getResponseAt(kProbe);
            if (h != responseA && h != responseB)
                ++torn;
            ++reads;
        }
    };

    // The graph's kind of reader: composite curves, per-band curves and the published values.
    auto graphReader = [&]
    {
        while (!done)
        {
            for (double f = 20.0; f < 20000.0; f *= 1.5)
            {
                const double m = eq.getMagnitudeAt(f);
                const auto h = eq.getResponseAt(f);
                if (!std::isfinite(m) || !std::isfinite(h.real()) || !std::isfinite(h.imag()))
                    ++nonFinite;

                for (int i = 0; i < EQProcessor::numBands; ++i)
                {
                    const auto& band = eq.getBand(i);
                    const auto hb = band.getResponseAt(f);
                    if (!std::isfinite(std::abs(hb)) || !std::isfinite(band.getPublishedDynamicGain()) ||
                        !std::isfinite(band.getTargetGain()))
                        ++nonFinite;
                }
            }
            ++reads;
        }
    };

    std::vector<std::thread> readers;
    readers.emplace_back(bandReader);
    readers.emplace_back(bandReader);
    readers.emplace_back(graphReader);

    audio.join();
    for (auto& t : readers)
        t.join();

    EXPECT_GT(rebuilds, 100);
    EXPECT_GT(reads.load(), 100);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0);
}

TEST(CascadeConcurrency, BandReadsDuringPreparationAreComplete)
{
    // Reconfiguration re-prepares the bands on the message thread while the graph may still
    // paint: those reads must be just as safe.
    EQProcessor eq;
    apply(eq.getBand(0), kB);
    eq.prepare(kFs, 2, 256);

    std::atomic<bool> done{false};
    std::atomic<long> bad{0};

    std::thread reader(
        [&]
        {
            while (!done)
                if (!std::isfinite(eq.getMagnitudeAt(kProbe)))
                    ++bad;
        });

    for (int i = 0; i < 200; ++i)
        eq.prepare((i & 1) != 0 ? 96000.0 : kFs, 2, 256);

    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}
