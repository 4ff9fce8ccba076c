#pragma once

#include "ProgrammeMeter.h"
#include "analysis/LoudnessReport.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <functional>
#include <memory>
#include <optional>

/** What became of one file: the figures the report and the batch table show. */
struct MasteredFile
{
    juce::File input, output;
    juce::String error; // non-empty: the file failed and nothing was written for it

    RenderSummary render;             // of the delivered file
    float inputLufs = -120.0f;        // the input as read
    float renderedLufs = -120.0f;     // after the EQ, before the gain
    float renderedPeakDbtp = -120.0f; // after the EQ, before the gain
    float outputLufs = -120.0f;
    float outputPeakDbtp = -120.0f;

    bool normalized = false;
    double gainDb = 0.0;
    bool stoppedAtCeiling = false; // the gain alone could not reach the target under the ceiling

    bool limited = false; // --limit was on
    float limiterMaxDb = 0.0f;
    double limiterMeanDb = 0.0;

    bool ok() const { return error.isEmpty(); }
};

/**
    One input's way to its delivered file.

    Without --normalize, render() writes the output directly and measures it on the way. With it,
    render() writes the EQ's output as 32-bit float to a hidden temporary file beside the output and
    measures its loudness and true peak while writing; deliver() then streams that file through one
    constant gain (and the limiter when asked), into a second temporary file that replaces the output
    only once complete. Memory stays that of one block whatever the length; a failure or an
    interruption leaves no file behind.
*/
class MasteringJob
{
public:
    MasteringJob(const RenderOptions& options, const juce::File& input, const juce::File& output);
    ~MasteringJob();

    /** Checks the names (output format, input and output not the same file, no unwanted overwrite). */
    bool check();

    bool render(const std::function<void(double)>& progress);

    /** The gain (dB) that brings this programme to `targetLufs`, and the most it may get before its
        true peak passes the ceiling. Only after a successful render() with --normalize. */
    double gainToTarget(double targetLufs) const;
    double gainToCeiling() const;
    const LoudnessHistogram& gatingBlocks() const { return renderedGating; }
    /** The delivered file's gating blocks, after deliver(). */
    const LoudnessHistogram& deliveredGatingBlocks() const { return deliveredGating; }

    /** Applies `gainDb` (the limiter then holds the ceiling when --limit is on), and with the limiter,
        unless `keepGain`, corrects the gain until the limited output meets the target loudness. */
    bool deliver(double gainDb, bool keepGain, const std::function<void(double)>& progress);

    MasteredFile result;

private:
    struct Delivery
    {
        float lufs = -120.0f, peakDbtp = -120.0f, peakLinear = 0.0f, samplePeak = 0.0f;
        LoudnessHistogram gating;
        float limiterMaxDb = 0.0f;
        double limiterMeanDb = 0.0;
    };

    bool fail(const juce::String& why);
    bool writeScaled(double gainDb, std::optional<float> limiterCeilingDbtp, juce::TemporaryFile& target,
                     Delivery& delivery, const std::function<void(double)>& progress);
    float ceilingLinear() const;

    RenderOptions options;
    std::unique_ptr<juce::TemporaryFile> rendered;
    LoudnessHistogram renderedGating, deliveredGating;
    float renderedPeakLinear = 0.0f;
    int outputBits = 0;
};
