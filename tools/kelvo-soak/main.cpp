// kelvo-soak: minutes of randomly automated audio through every processing mode, checking that the
// output stays finite and within a ceiling, that the reported latency is the real one, and that no
// thread outlives its processor. Exit code 0 when everything held.
#include "Soak.h"

#include <iostream>

namespace
{
int usage(const juce::String& problem)
{
    std::cerr << "kelvo-soak: error: " << problem << "\n"
              << "usage: kelvo-soak [--minutes M | --seconds S] [--rate HZ] [--block N] [--seed N] [--mode "
                 "0|1|2]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    soak::Options options;
    options.secondsPerMode = 5.0 * 60.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (i + 1 >= argc)
            return usage("unknown option or missing value: " + arg);
        const juce::String value(argv[++i]);
        if (arg == "--minutes")
            options.secondsPerMode = 60.0 * value.getDoubleValue();
        else if (arg == "--seconds")
            options.secondsPerMode = value.getDoubleValue();
        else if (arg == "--rate")
            options.sampleRate = value.getDoubleValue();
        else if (arg == "--block")
            options.blockSize = value.getIntValue();
        else if (arg == "--seed")
            options.seed = value.getLargeIntValue();
        else if (arg == "--mode")
            options.modes = {value.getIntValue()};
        else
            return usage("unknown option: " + arg);
    }
    if (options.secondsPerMode <= 0.0 || options.sampleRate < 8000.0 || options.blockSize < 1 ||
        options.blockSize > 65536 || options.modes[0] < 0 || options.modes[0] > 2)
        return usage("option value out of range");

    std::cout << "kelvo-soak: " << options.secondsPerMode << " s of audio per mode at " << options.sampleRate
              << " Hz, block " << options.blockSize << ", seed " << options.seed << std::endl;
    const auto report = soak::run(options, [](const juce::String& line) { std::cout << line << std::endl; });
    for (const auto& failure : report.failures)
        std::cout << "FAILED: " << failure << std::endl;
    std::cout << "threads before " << report.threadsBefore.size() << ", after " << report.threadsAfter.size()
              << "\n"
              << (report.passed() ? "soak passed" : "soak FAILED") << std::endl;
    return report.passed() ? 0 : 1;
}
