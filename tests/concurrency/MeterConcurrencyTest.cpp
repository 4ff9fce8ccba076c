// Built with -fsanitize=thread: the editor reads the spectra and meters without a lock while the audio
// thread writes them, and resets the meters from its own thread. ThreadSanitizer must find no race.

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/StereoMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(MeterConcurrency, EditorReadsWhileTheAudioThreadWrites)
{
    SpectrumAnalyzer analyzer;
    analyzer.prepare(48000.0);
    StereoMeter meter;
    meter.prepare(48000.0);
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 512);
            for (int b = 0; b < 400; ++b)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const float v = std::sin(0.05f * (float)(b * 512 + i));
                    block.setSample(0, i, v);
                    block.setSample(1, i, -0.5f * v);
                }
                analyzer.pushSamples(block);
                meter.process(block);
            }
            done = true;
        });

    float sink = 0.0f;
    while (!done)
    {
        const auto smoothed = analyzer.getSmoothedSpectrum();
        const auto peak = analyzer.getPeakSpectrum();
        sink += smoothed[100] + peak[100] + meter.correlation.load() + meter.width.load();
        analyzer.setFrozen(false);
    }
    audio.join();
    EXPECT_TRUE(std::isfinite(sink));
    // 0.05 rad per sample at 48 kHz is 382 Hz, bin 33 of 4096.
    EXPECT_GT(analyzer.getSmoothedSpectrum()[33], -40.0f);
}
