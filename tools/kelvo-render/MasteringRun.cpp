/*
 * Builds one MasteringJob per input (the single INPUT and OUTPUT pair, or each input into the
 * output folder), runs the jobs on a pool of threads, and returns their results in input order.
 * Progress from every thread goes through CombinedProgress, which averages the per-file fractions
 * under a mutex. Without --album each file renders and, with --normalize, gets its own gain in
 * that one pass. With --album the first pass only renders. The merged gating blocks then give one
 * gain, and a second pass delivers it to every file that is still ok. The album's output loudness
 * is measured from the delivered blocks.
 */
#include "MasteringRun.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
/** Calls work(i) for every i below count, on up to `threads` threads; on this thread alone for one. */
void forEachFile(int count, int threads, const std::function<void(int)>& work)
{
    // With one file or one thread no pool is made and the work runs inline. That keeps a --plugin
    // job on the calling thread, since jobCount returns 1 for a plug-in.
    if (threads <= 1 || count <= 1)
    {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    // Each thread draws the next index from this shared atomic counter, so each index goes out
    // exactly once and a fast thread takes more files. With 5 files and 3 threads, indices 0 to 4
    // go out in order of request, and a thread stops when it draws 5 or more.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < std::min(threads, count); ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (auto& thread : pool)
        thread.join();
}

/** Keeps each file's share of the work and reports the whole, from whichever thread moved it. */
class CombinedProgress
{
public:
    CombinedProgress(int numFiles, const std::function<void(double, int, int)>& report)
        : fractions((size_t)numFiles, 0.0), callback(report)
    {
    }

    // Maps a stage's 0..1 fraction onto this file's slot as from + share * fraction. With no
    // callback it returns an empty function. The lambda captures this, so the CombinedProgress
    // must outlive every function it hands out.
    std::function<void(double)> forFile(int index, double from, double share)
    {
        if (!callback)
            return {};
        return [this, index, from, share](double fraction) { set(index, from + share * fraction); };
    }

    // The whole is the mean of all slots, and done counts slots at 1.0 or more. With 3 files at
    // 0.2, 0.3 and 0.4 the whole is 0.3. It reports only when the whole is at least 0.005 above
    // the last report, or has reached 1. lastReported starts at -1, so the first call always
    // reports. The callback runs under the lock, so two calls never overlap, and a fall in the
    // mean stays unreported until it climbs past the last value.
    void set(int index, double fraction)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        fractions[(size_t)index] = fraction;
        double sum = 0.0;
        int done = 0;
        for (double f : fractions)
        {
            sum += f;
            done += f >= 1.0 ? 1 : 0;
        }
        const double whole = sum / (double)fractions.size();
        if (whole - lastReported >= 0.005 || whole >= 1.0)
        {
            lastReported = whole;
            callback(whole, done, (int)fractions.size());
        }
    }

private:
    std::vector<double> fractions;
    std::function<void(double, int, int)> callback;
    std::mutex mutex;
    double lastReported = -1.0;
};

// Relative paths are taken from the current working directory.
juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}
} // namespace

// Returns true for an empty list.
bool MasteringOutcome::allOk() const
{
    for (const auto& file : files)
        if (!file.ok())
            return false;
    return true;
}

// A plug-in forces one file at a time. Otherwise the count is --jobs, or the CPU count when it is
// 0, clamped to 1..numFiles. For example, 8 CPUs and 3 files give 3 threads, and 0 files still
// give 1.
int jobCount(const RenderOptions& options, int numFiles)
{
    if (options.plugin.isNotEmpty())
        return 1;
    const int wanted = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    return juce::jlimit(1, std::max(1, numFiles), wanted);
}

MasteringOutcome runMastering(const RenderOptions& options, const std::function<void(double, int, int)>& progress)
{
    std::vector<std::unique_ptr<MasteringJob>> jobs;
    if (options.outputDir.isEmpty())
    {
        jobs.push_back(std::make_unique<MasteringJob>(options, resolve(options.input), resolve(options.output)));
    }
    else
    {
        const auto dir = resolve(options.outputDir);
        // The result of createDirectory is not used here; the check below marks every job failed
        // if the folder still does not exist.
        if (!dir.isDirectory())
            dir.createDirectory();
        juce::StringArray names;
        for (const auto& input : options.inputs)
        {
            const auto file = resolve(input);
            jobs.push_back(std::make_unique<MasteringJob>(options, file, dir.getChildFile(file.getFileName())));
            // Two inputs of the same name would write the same output: the first one keeps it.
            if (names.contains(file.getFileName()))
                jobs.back()->result.error = "another input is also named '" + file.getFileName() + "'";
            names.add(file.getFileName());
        }
        if (!dir.isDirectory())
            for (auto& job : jobs)
                job->result.error = "output folder '" + dir.getFullPathName() + "' cannot be created";
    }

    const int count = (int)jobs.size();
    const int threads = jobCount(options, count);
    CombinedProgress combined(count, progress);
    const bool album = options.album;
    MasteringOutcome outcome;

    forEachFile(count, threads, [&](int i) {
        auto& job = *jobs[(size_t)i];
        const auto fileProgress = combined.forFile(i, 0.0, 1.0);
        // Each step runs only if the one before it returned true. In album mode the file renders
        // here but is not delivered; that waits for the album gain.
        if (job.result.ok() && job.check() && job.render(fileProgress) && options.normalize && !album)
            job.deliver(job.gainToTarget(options.targetLufs), false, fileProgress);
        // A failed file is set to 1.0 so the mean can still reach 100%. An album file that
        // rendered stays at 0.8 until the second pass.
        if (progress)
            combined.set(i, album && job.result.ok() ? 0.8 : 1.0);
    });

    if (album && count > 0)
    {
        LoudnessHistogram merged;
        // A starting value that the ceiling gain of any ok file replaces when it is lower.
        double ceilingGain = 200.0;
        for (const auto& job : jobs)
            if (job->result.ok())
            {
                merged.merge(job->gatingBlocks());
                ceilingGain = std::min(ceilingGain, job->gainToCeiling());
                ++outcome.album.files;
            }
        auto& a = outcome.album;
        a.active = a.files > 0;
        a.renderedLufs = LoudnessMeter::integratedLoudness(merged);
        // For example, a target of -14 and a rendered -17.5 LUFS give +3.5 dB.
        a.gainDb = options.targetLufs - a.renderedLufs;
        // One gain for the whole album: without the limiter it stops where the loudest peak of any file
        // meets the ceiling.
        if (!options.limit && a.gainDb > ceilingGain)
        {
            a.stoppedAtCeiling = true;
            a.gainDb = ceilingGain;
        }

        // In the second pass each ok file gets the same gain. Its progress slot restarts from 0
        // through forFile and ends at 1.0.
        forEachFile(count, threads, [&](int i) {
            auto& job = *jobs[(size_t)i];
            if (job.result.ok())
            {
                job.deliver(a.gainDb, true, combined.forFile(i, 0.0, 1.0));
                job.result.stoppedAtCeiling = a.stoppedAtCeiling;
            }
            if (progress)
                combined.set(i, 1.0);
        });

        // The album's output loudness gates the delivered blocks of all ok files together, the
        // same way the rendered loudness was found.
        LoudnessHistogram delivered;
        for (const auto& job : jobs)
            if (job->result.ok())
                delivered.merge(job->deliveredGatingBlocks());
        a.outputLufs = LoudnessMeter::integratedLoudness(delivered);
    }

    // Results are copied in input order, whatever order the threads finished in.
    for (auto& job : jobs)
        outcome.files.push_back(job->result);
    return outcome;
}
