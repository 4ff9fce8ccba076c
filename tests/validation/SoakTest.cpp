// A short run of the soak (tools/kelvo-soak runs the long one): ten seconds of randomly automated
// audio per processing mode, structural changes included.
#include <gtest/gtest.h>

#include "Soak.h"

TEST(Soak, TenSecondsPerModeStayCleanWithTrueLatencyAndNoLeftoverThreads)
{
    soak::Options options;
    options.secondsPerMode = 10.0;
    options.seed = 5;
    const auto report = soak::run(options, [](const juce::String& line) { std::cout << line << std::endl; });
    ASSERT_EQ(report.modes.size(), 3u);
    for (const auto& mode : report.modes)
    {
        SCOPED_TRACE("mode " + juce::String(mode.procMode).toStdString());
        EXPECT_TRUE(mode.failures.isEmpty()) << mode.failures.joinIntoString("; ");
        EXPECT_GT(mode.structuralChanges, 0);
        EXPECT_GT(mode.reconfigurations, 0);
        EXPECT_TRUE(mode.output.finite);
        EXPECT_EQ(mode.measured.lag, mode.reportedLatency);
    }
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.joinIntoString("; ");
    EXPECT_EQ(report.threadsAfter.size(), report.threadsBefore.size());
}

// Today's processor reports no latency in any mode, so the measurement itself must be shown to find
// a real delay, also through a smoothing filter like an oversampler's.
TEST(Soak, DelayMeasurementFindsAKnownDelay)
{
    constexpr int kLength = 8192, kMaxLag = 6144;
    juce::Random random(1);
    std::vector<float> in(kLength + kMaxLag), out(kLength + kMaxLag, 0.0f);
    for (auto& x : in)
        x = 2.0f * random.nextFloat() - 1.0f;
    const auto at = [&](long k) { return k >= 0 && k < (long)in.size() ? in[(size_t)k] : 0.0f; };
    for (int delay : {0, 1, 256, 2048, 2048 + 512 + 37, kMaxLag})
    {
        // A symmetric smoothing filter centred on the delay, as the oversamplers' linear-phase ones are.
        for (long i = 0; i < (long)out.size(); ++i)
            out[(size_t)i] = 0.5f * at(i - delay) + 0.25f * (at(i - delay - 1) + at(i - delay + 1));
        const auto estimate = soak::measureDelay(in.data(), out.data(), kLength, kMaxLag);
        EXPECT_EQ(estimate.lag, delay);
        EXPECT_GT(estimate.correlation, 0.7);
    }
}

TEST(Soak, ThreadListSeesAThreadComeAndGo)
{
    const auto before = soak::threadNames();
    {
        struct Sleeper : juce::Thread
        {
            Sleeper() : juce::Thread("KELVO-Test") {}
            void run() override { wait(-1); }
        } sleeper;
        sleeper.startThread();
        // The thread names itself once running, so count rather than look for the name.
        EXPECT_EQ(soak::threadNames().size(), before.size() + 1);
        sleeper.signalThreadShouldExit();
        sleeper.notify();
        sleeper.stopThread(2000);
    }
    juce::Thread::sleep(50);
    EXPECT_EQ(soak::threadNames().size(), before.size());
}
