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
