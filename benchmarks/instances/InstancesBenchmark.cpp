// kelvo-instances-bench: a large session's worth of instances in one process. Runs 48 Zero Latency,
// 12 Natural Phase and 4 Linear Phase instances (the processor linked in) at 64-sample blocks, all on
// the 24-Bell curve, and prints:
// - each mode's cost per block when an instance runs alone, and the cost of all 64 run in turn, as a
//   host's graph runs them, against the sum of their single costs, each instance timed alone (instances
//   share nothing, so the only extra cost of many is the caches they share);
// - the threads and memory each instance adds, per mode.
// --mix Z,N,L runs another mix (counts of Zero Latency, Natural and Linear Phase instances), to see which
// mode's memory traffic an excess comes from as the session grows.
// Pin it to one core: taskset -c 1 build/benchmarks/instances/kelvo-instances-bench
#include "../PinkNoise.h"
#include "../ProcessorCurve.h"

#include <juce_events/juce_events.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

struct ModeGroup
{
    const char* name;
    int procMode;
    int count;
};

struct Options
{
    double seconds = 10.0;
    int block = 64;
    int repeats = 5;
    std::array<ModeGroup, 3> groups{
        {{"Zero Latency", 0, 48}, {"Natural Phase", 1, 12}, {"Linear Phase", 2, 4}}};
};

// What the process holds: heap in use (mmap'ed blocks included), resident memory and threads.
struct Footprint
{
    double heapBytes = 0, residentBytes = 0;
    int threads = 0;

    static Footprint now()
    {
        Footprint f;
        const auto info = mallinfo2();
        f.heapBytes = (double)info.uordblks + (double)info.hblkhd;
        std::ifstream statm("/proc/self/statm");
        double size = 0, resident = 0;
        statm >> size >> resident;
        f.residentBytes = resident * (double)sysconf(_SC_PAGESIZE);
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            ++f.threads;
        return f;
    }
};

std::unique_ptr<KelvoEQAudioProcessor> makeInstance(int procMode, int block)
{
    auto p = std::make_unique<KelvoEQAudioProcessor>();
    setCurve(*p, twentyFourBellCurve());
    setParam(*p, "procMode", (float)procMode);
    p->setNonRealtime(false);
    p->setRateAndBufferSizeDetails(kRate, block);
    p->prepareToPlay(kRate, block);
    return p;
}

struct Instance
{
    std::unique_ptr<KelvoEQAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    double inside = 0; // seconds inside processBlock per block, in the last run's median window
    double alone = 0;  // best cost per block when it ran alone
};

using Clock = std::chrono::steady_clock;

// Runs the instances in turn over the signal, block by block, and returns the time spent inside their
// processBlock calls per block, in the median of the run's windows. A window holds as many calls as one
// instance makes over the whole signal, so a run of many instances is judged over stretches of time as
// long as a single run: timed whole, a session's run lasts 64 times as long as a single one's and catches
// the machine's passing interruptions that the best of a few single runs leaves out. The median, not the
// best window, so that a run of many windows has no more chances at a lucky one than a single run has.
double runInTurn(std::vector<Instance*>& instances, const juce::AudioBuffer<float>& signal, int block)
{
    juce::MidiBuffer midi;
    const int totalBlocks = signal.getNumSamples() / block;
    const int windowBlocks = juce::jmax(1, totalBlocks / juce::jmax(1, (int)instances.size()));
    struct Window
    {
        double total = 0;
        std::vector<double> perInstance;
    };
    std::vector<Window> windows;
    for (int first = 0; first + windowBlocks <= totalBlocks; first += windowBlocks)
    {
        std::vector<Clock::duration> spent(instances.size());
        for (int b = first; b < first + windowBlocks; ++b)
            for (size_t i = 0; i < instances.size(); ++i)
            {
                auto* in = instances[i];
                for (int ch = 0; ch < 2; ++ch)
                    in->buffer.copyFrom(ch, 0, signal, ch, b * block, block);
                const auto t0 = Clock::now();
                in->processor->processBlock(in->buffer, midi);
                spent[i] += Clock::now() - t0;
            }
        Window w;
        for (const auto& d : spent)
        {
            w.perInstance.push_back(std::chrono::duration<double>(d).count() / windowBlocks);
            w.total += w.perInstance.back();
        }
        windows.push_back(std::move(w));
    }
    if (windows.empty())
        return 0;
    auto median = windows.begin() + (std::ptrdiff_t)(windows.size() - 1) / 2;
    std::nth_element(windows.begin(), median, windows.end(),
                     [](const Window& a, const Window& b) { return a.total < b.total; });
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i]->inside = median->perInstance[i];
    return median->total;
}

int usage(const char* problem)
{
    std::fprintf(stderr,
                 "kelvo-instances-bench: error: %s\n"
                 "usage: kelvo-instances-bench [--seconds S] [--block N] [--repeats N] [--mix Z,N,L]\n",
                 problem);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (i + 1 >= argc)
            return usage("unknown option or missing value");
        const juce::String value(argv[++i]);
        if (arg == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (arg == "--block")
            options.block = value.getIntValue();
        else if (arg == "--repeats")
            options.repeats = value.getIntValue();
        else if (arg == "--mix")
        {
            const auto counts = juce::StringArray::fromTokens(value, ",", "");
            if (counts.size() != 3 || !value.containsOnly("0123456789,"))
                return usage("--mix takes three counts: Zero Latency, Natural Phase, Linear Phase");
            for (int g = 0; g < 3; ++g)
                options.groups[(size_t)g].count = counts[g].getIntValue();
        }
        else
            return usage("unknown option");
    }
    int total = 0;
    for (const auto& g : options.groups)
        total += g.count;
    if (options.seconds < 0.5 || options.block < 16 || options.block > 8192 || options.repeats < 1 ||
        total < 1 || total > 1024)
        return usage("option value out of range");
    const auto& groups = options.groups;

    const auto signal = pinkNoise((int)(options.seconds * kRate));

    // Instances are made one mode at a time, so each mode's memory and threads are what its own
    // instances added.
    std::vector<Instance> all;
    all.reserve((size_t)total);
    struct GroupFigures
    {
        double heapPerInstance = 0, residentPerInstance = 0, threadsPerInstance = 0, sumAlone = 0, inTurn = 0,
               inSession = 0;
        std::vector<Instance*> members;
    };
    std::vector<GroupFigures> figures(std::size(groups));
    for (size_t g = 0; g < std::size(groups); ++g)
    {
        const auto before = Footprint::now();
        for (int i = 0; i < groups[g].count; ++i)
        {
            Instance in;
            in.processor = makeInstance(groups[g].procMode, options.block);
            in.buffer.setSize(juce::jmax(2, in.processor->getTotalNumInputChannels()), options.block);
            all.push_back(std::move(in));
        }
        // Let the designer threads start and settle before they are counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto after = Footprint::now();
        const double n = juce::jmax(1, groups[g].count);
        figures[g].heapPerInstance = (after.heapBytes - before.heapBytes) / n;
        figures[g].residentPerInstance = (after.residentBytes - before.residentBytes) / n;
        figures[g].threadsPerInstance = (after.threads - before.threads) / n;
    }
    for (size_t g = 0, next = 0; g < std::size(groups); next += (size_t)groups[g++].count)
        for (int i = 0; i < groups[g].count; ++i)
            figures[g].members.push_back(&all[next + (size_t)i]);

    std::vector<Instance*> everyone;
    for (auto& in : all)
        everyone.push_back(&in);

    // Warm up: kernels delivered, caches and branch predictors as in a running session.
    juce::AudioBuffer<float> warmUp(2, juce::jmin(signal.getNumSamples(), (int)kRate));
    for (int ch = 0; ch < 2; ++ch)
        warmUp.copyFrom(ch, 0, signal, ch, 0, warmUp.getNumSamples());
    runInTurn(everyone, warmUp, options.block);

    // Alone and all together in turns, so both see the same machine load; the best of each.
    double together = 0;
    for (int r = 0; r < options.repeats; ++r)
    {
        for (auto& f : figures)
        {
            if (f.members.empty())
                continue;
            // Every instance alone: where an instance's memory lies changes its cost by a few per cent,
            // so one of them stands for the others only roughly.
            f.sumAlone = 0;
            for (auto* member : f.members)
            {
                std::vector<Instance*> one{member};
                const double t = runInTurn(one, signal, options.block);
                member->alone = r == 0 ? t : juce::jmin(member->alone, t);
                f.sumAlone += member->alone;
            }
            // The mode's instances alone in turn: which mode's memory traffic the total's excess comes from.
            const double mode = runInTurn(f.members, signal, options.block);
            f.inTurn = r == 0 ? mode : juce::jmin(f.inTurn, mode);
        }
        const double t = runInTurn(everyone, signal, options.block);
        if (r == 0 || t < together)
        {
            // Where the session's time went, per mode, in the median window of its best run.
            for (auto& f : figures)
            {
                f.inSession = 0;
                for (const auto* in : f.members)
                    f.inSession += in->inside;
            }
        }
        together = r == 0 ? t : juce::jmin(together, t);
    }

    const double blockSeconds = options.block / kRate;
    std::printf(
        "%d instances (%d Zero Latency, %d Natural Phase, %d Linear Phase), 24 Bells, stereo pink noise\n"
        "%.0f s at 48 kHz in %d-sample blocks; best of %d runs, each the median of its windows.\n\n",
        total, groups[0].count, groups[1].count, groups[2].count, options.seconds, options.block,
        options.repeats);
    std::printf("%-14s %9s %13s %13s %17s %21s %18s %20s\n", "Mode", "instances", "threads each",
                "heap MB each", "resident MB each", "alone us/block, mean", "in turn, % of sum",
                "in session, % of sum");
    double sum = 0;
    for (size_t g = 0; g < std::size(groups); ++g)
    {
        const auto& f = figures[g];
        if (f.members.empty())
            continue;
        sum += f.sumAlone;
        std::printf("%-14s %9d %13.2f %13.2f %17.2f %21.3f %18.1f %20.1f\n", groups[g].name, groups[g].count,
                    f.threadsPerInstance, f.heapPerInstance / 1048576.0, f.residentPerInstance / 1048576.0,
                    f.sumAlone / groups[g].count * 1e6, 100.0 * f.inTurn / f.sumAlone, 100.0 * f.inSession / f.sumAlone);
    }
    std::printf("\nAll %d in turn: %.1f us per block; sum of their costs alone: %.1f us per block; "
                "%.1f %% of the sum (target: within 10 %%).\n",
                total, together * 1e6, sum * 1e6, 100.0 * together / sum);
    std::printf("One core's load for the %d in real time: %.1f %% (a block lasts %.0f us).\n", total,
                100.0 * together / blockSeconds, blockSeconds * 1e6);
    return 0;
}
