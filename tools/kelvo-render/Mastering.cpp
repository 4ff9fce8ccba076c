#include "Mastering.h"
#include "Interruption.h"
#include "dsp/TruePeakLimiter.h"

#include <cmath>

namespace
{
constexpr int kBlock = 8192;
// Share of a file's progress bar taken by the render through the EQ; the gain pass is much cheaper.
constexpr double kRenderShare = 0.8;
// Limited output is accepted this close to the target loudness.
constexpr double kLimitedToleranceLu = 0.05;
constexpr int kMaxLimiterAttempts = 8;
constexpr double kLargestCorrectionDb = 6.0;
constexpr double kLeastUsefulSlope = 0.2; // LU of loudness per dB of gain
// The limiter's gain moves while the true-peak interpolator's filter spans it, so its output can land a few
// thousandths of a dB above where it aimed: it aims this much under the ceiling, and when the output
// still measures above, lower again by the step.
constexpr float kLimiterMarginDb = 0.02f;
constexpr float kLimiterMarginStepDb = 0.05f;

std::function<void(double)> scaled(const std::function<void(double)>& progress, double from, double share)
{
    if (!progress)
        return {};
    return [progress, from, share](double fraction) { progress(from + share * fraction); };
}
} // namespace

MasteringJob::MasteringJob(const RenderOptions& o, const juce::File& input, const juce::File& output)
    : options(o)
{
    result.input = input;
    result.output = output;
    options.input = input.getFullPathName();
    options.output = output.getFullPathName();
}

MasteringJob::~MasteringJob() = default;

bool MasteringJob::fail(const juce::String& why)
{
    result.error = why;
    rendered.reset();
    return false;
}

bool MasteringJob::check()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto& output = result.output;
    if (outputFormatFor(formats, output) == nullptr)
        return fail("unsupported output format '" + output.getFileExtension() + "' (use .wav, .aif, .aiff or .flac)");
    if (sameFile(result.input, output))
        return fail("refusing to overwrite the input file '" + result.input.getFullPathName() + "'");
    if (output.isDirectory())
        return fail("output '" + output.getFullPathName() + "' is a folder");
    if (options.outputDir.isNotEmpty() && !options.overwrite && output.exists())
        return fail("'" + output.getFullPathName() + "' already exists (--overwrite replaces it)");
    return true;
}

bool MasteringJob::render(const std::function<void(double)>& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The header gives the meters their rate and channels; a file that cannot be read is left to the
    // renderer, which says why in the tool's usual words.
    std::unique_ptr<juce::AudioFormatReader> header(formats.createReaderFor(result.input));
    std::optional<ProgrammeMeter> inputMeter, outputMeter;
    if (header != nullptr && header->sampleRate > 0.0 && header->numChannels >= 1 &&
        header->numChannels <= (unsigned)LoudnessMeter::kMaxChannels)
    {
        inputMeter.emplace(header->sampleRate, (int)header->numChannels);
        outputMeter.emplace(header->sampleRate, (int)header->numChannels);
        outputBits = outputBitDepth(options, *header);
        auto* format = outputFormatFor(formats, result.output);
        if (options.normalize && format != nullptr && !format->getPossibleBitDepths().contains(outputBits))
            return fail(format->getFormatName() + " cannot store " + juce::String(outputBits) +
                        "-bit audio; choose another --bit-depth or format");
    }
    header.reset();

    RenderTaps taps;
    taps.input = [&](const juce::AudioBuffer<float>& block) { if (inputMeter) inputMeter->process(block); };
    taps.output = [&](const juce::AudioBuffer<float>& block) { if (outputMeter) outputMeter->process(block); };

    auto pass = options;
    if (options.normalize)
    {
        // The EQ's output is kept in float, so the gain applied later scales it exactly.
        rendered = std::make_unique<juce::TemporaryFile>(result.output.withFileExtension(".wav"),
                                                         juce::TemporaryFile::useHiddenFile);
        pass.output = rendered->getFile().getFullPathName();
        pass.bitDepth = 32;
    }

    juce::String error;
    if (!renderFile(pass, result.render, error, scaled(progress, 0.0, options.normalize ? kRenderShare : 1.0), taps))
        return fail(error);

    if (!inputMeter || !outputMeter)
        return fail("file '" + result.input.getFullPathName() + "' is unreadable");
    inputMeter->finish();
    outputMeter->finish();
    result.inputLufs = inputMeter->integratedLufs();
    result.renderedLufs = result.outputLufs = outputMeter->integratedLufs();
    result.renderedPeakDbtp = result.outputPeakDbtp = outputMeter->truePeakDbtp();
    renderedPeakLinear = outputMeter->truePeakLinear();
    renderedGating = outputMeter->gatingBlocks();

    if (options.normalize && !(result.renderedLufs > LoudnessReport::kNoLevel))
        return fail("'" + result.input.getFileName() + "' has no measurable loudness after the EQ (silent, or "
                    "shorter than 0.4 s), so it cannot be normalised");
    return true;
}

float MasteringJob::ceilingLinear() const
{
    // A hair under the ceiling for float rounding of the gain, and a few steps of the output's integer
    // resolution for the rounding when it is written.
    const double quantisation = outputBits < 32 ? 4.0 / std::pow(2.0, outputBits - 1) : 0.0;
    return (float)(std::pow(10.0, options.ceilingDbtp / 20.0) * (1.0 - 1.0e-6) - quantisation);
}

double MasteringJob::gainToTarget(double targetLufs) const
{
    return targetLufs - result.renderedLufs;
}

double MasteringJob::gainToCeiling() const
{
    return renderedPeakLinear > 0.0f ? 20.0 * std::log10((double)ceilingLinear() / renderedPeakLinear) : 200.0;
}

bool MasteringJob::deliver(double gainDb, bool keepGain, const std::function<void(double)>& progress)
{
    result.normalized = true;
    result.limited = options.limit;

    std::unique_ptr<juce::TemporaryFile> accepted;
    Delivery delivery;
    if (!options.limit)
    {
        result.stoppedAtCeiling = gainDb > gainToCeiling();
        gainDb = std::min(gainDb, gainToCeiling());
        accepted = std::make_unique<juce::TemporaryFile>(result.output, juce::TemporaryFile::useHiddenFile);
        if (!writeScaled(gainDb, std::nullopt, *accepted, delivery, scaled(progress, kRenderShare, 1.0 - kRenderShare)))
            return false;
    }
    else
    {
        // The limiter lowers the loudness where it works, so the gain is corrected by what the output
        // measured until it lands on the target. Each correction assumes the loudness moves with the
        // gain as it did over the last step (at first one for one; less the harder the limiter works).
        // Each attempt is a fresh temporary file; only one that holds the ceiling is kept.
        const float ceilingDb = juce::Decibels::gainToDecibels(ceilingLinear());
        float margin = kLimiterMarginDb;
        std::optional<std::pair<double, double>> previous; // gain and loudness of the last kept attempt
        for (int attempt = 0; attempt < kMaxLimiterAttempts; ++attempt)
        {
            auto candidate = std::make_unique<juce::TemporaryFile>(result.output, juce::TemporaryFile::useHiddenFile);
            Delivery measured;
            const double share = (1.0 - kRenderShare) / kMaxLimiterAttempts;
            if (!writeScaled(gainDb, ceilingDb - margin, *candidate, measured,
                             scaled(progress, kRenderShare + attempt * share, share)))
                return false;
            if (measured.peakLinear > ceilingLinear())
            {
                margin += kLimiterMarginStepDb;
                continue;
            }
            accepted = std::move(candidate);
            delivery = measured;
            result.gainDb = gainDb;
            const double miss = options.targetLufs - measured.lufs;
            if (keepGain || measured.limiterMaxDb <= 0.0f || std::abs(miss) <= kLimitedToleranceLu)
                break;

            double slope = 1.0;
            if (previous && std::abs(gainDb - previous->first) > 1.0e-6)
                slope = (measured.lufs - previous->second) / (gainDb - previous->first);
            // Once more gain hardly adds loudness the limiter only flattens the programme further: the
            // target cannot be reached under this ceiling, and the report says how close it came.
            if (slope < kLeastUsefulSlope)
                break;
            previous = std::make_pair(gainDb, (double)measured.lufs);
            gainDb += juce::jlimit(-kLargestCorrectionDb, kLargestCorrectionDb, miss / slope);
        }
        if (accepted == nullptr)
            return fail("the limiter could not hold the " + juce::String(options.ceilingDbtp, 1) + " dBTP ceiling");
        gainDb = result.gainDb;
    }

    if (!accepted->overwriteTargetFileWithTemporary())
        return fail("could not move the rendered file into place at '" + result.output.getFullPathName() + "'");
    rendered.reset();

    result.gainDb = gainDb;
    result.outputLufs = delivery.lufs;
    result.outputPeakDbtp = delivery.peakDbtp;
    result.limiterMaxDb = delivery.limiterMaxDb;
    result.limiterMeanDb = delivery.limiterMeanDb;
    deliveredGating = delivery.gating;
    result.render.bitDepth = outputBits;
    result.render.peakOut = delivery.samplePeak;
    return true;
}

bool MasteringJob::writeScaled(double gainDb, std::optional<float> limiterCeilingDbtp, juce::TemporaryFile& target,
                               Delivery& delivery, const std::function<void(double)>& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(rendered->getFile()));
    if (reader == nullptr)
        return fail("cannot read back the rendered audio of '" + result.input.getFileName() + "'");
    const double rate = reader->sampleRate;
    const int channels = (int)reader->numChannels;
    const juce::int64 length = reader->lengthInSamples;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = target.getFile().createOutputStream();
        auto* format = outputFormatFor(formats, result.output);
        if (stream == nullptr || format == nullptr)
            return fail("cannot write to '" + result.output.getParentDirectory().getFullPathName() + "'");
        writer.reset(format->createWriterFor(stream.get(), rate, (unsigned int)channels, outputBits, {}, 0));
        if (writer == nullptr)
            return fail("cannot create a " + juce::String(outputBits) + "-bit " + format->getFormatName() + " writer");
        stream.release(); // the writer owns it now
    }

    TruePeakLimiter limiter;
    int latency = 0;
    if (limiterCeilingDbtp)
    {
        TruePeakLimiter::Settings settings;
        settings.ceilingDbtp = *limiterCeilingDbtp;
        limiter.prepare(rate, channels, kBlock, settings);
        latency = limiter.getLatencySamples();
    }

    ProgrammeMeter meter(rate, channels);
    const auto gain = (float)std::pow(10.0, gainDb / 20.0);
    juce::AudioBuffer<float> buffer(channels, kBlock);
    // The limiter's look-ahead delays the audio: feed that much silence after the end and drop as much
    // from the start, so the output lines up with the render sample for sample.
    const juce::int64 total = length + latency;
    juce::int64 toSkip = latency;
    float samplePeak = 0.0f;

    for (juce::int64 pos = 0; pos < total; pos += kBlock)
    {
        if (Interruption::requested())
            return fail("interrupted; '" + result.output.getFullPathName() + "' was not written");

        const int n = (int)std::min<juce::int64>(kBlock, total - pos);
        const int available = (int)juce::jlimit<juce::int64>(0, n, length - pos);
        buffer.setSize(channels, n, false, false, true);
        if (available > 0)
            reader->read(&buffer, 0, available, pos, true, true);
        if (available < n)
            buffer.clear(available, n - available);

        buffer.applyGain(gain);
        if (limiterCeilingDbtp)
            limiter.process(buffer);

        const int skip = (int)std::min<juce::int64>(toSkip, n);
        toSkip -= skip;
        const int keep = n - skip;
        if (keep <= 0)
            continue;
        const juce::AudioBuffer<float> written(buffer.getArrayOfWritePointers(), channels, skip, keep);
        meter.process(written);
        for (int ch = 0; ch < channels; ++ch)
            samplePeak = std::max(samplePeak, written.getMagnitude(ch, 0, keep));
        if (!writer->writeFromAudioSampleBuffer(buffer, skip, keep))
            return fail("writing '" + result.output.getFullPathName() + "' failed (disk full?)");

        if (progress)
            progress((double)(pos + n) / (double)std::max<juce::int64>(1, total));
    }

    writer.reset();
    if (target.getFile().getSize() == 0)
        return fail("writing '" + result.output.getFullPathName() + "' failed");

    meter.finish();
    delivery.lufs = meter.integratedLufs();
    delivery.peakDbtp = meter.truePeakDbtp();
    delivery.peakLinear = meter.truePeakLinear();
    delivery.gating = meter.gatingBlocks();
    delivery.samplePeak = samplePeak;
    delivery.limiterMaxDb = limiter.getMaxGainReductionDb();
    delivery.limiterMeanDb = limiter.getMeanGainReductionDb();
    return true;
}
