#include "FileReport.h"
#include "AudioFileGuard.h"
#include "analysis/MasterCheck.h"
#include "analysis/MixProblemReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool levelExists(float level)
{
    return std::isfinite(level) && level > LoudnessReport::kNoLevel;
}

// Rounded to 0.01 so the JSON reads like the text report rather than float noise.
juce::var jsonNumber(double value)
{
    return juce::var(std::round(value * 100.0) / 100.0);
}

juce::var jsonLevel(float value)
{
    return levelExists(value) ? jsonNumber(value) : juce::var();
}

namespace
{
juce::String level(float value, const char* unit)
{
    return levelExists(value) ? juce::String(value, 1) + " " + unit : juce::String("-inf ") + unit;
}

juce::String row(const juce::String& name, const juce::String& value)
{
    return "  " + name.paddedRight(' ', 22) + value + "\n";
}

/** The word for a finding: a zone's or the phase and balance level, or a zone too quiet to judge. */
juce::String findingWord(int level, bool wasJudged = true)
{
    if (!wasJudged)
        return "too quiet";
    return level >= 2 ? "problem" : level == 1 ? "watch" : "ok";
}

bool judged(const ProblemZone& zone)
{
    return std::isfinite(zone.excessDb);
}

juce::String mixProblemsText(const MixProblemDetector& problems)
{
    juce::String text = "Mix problems (level above a pink balance):\n";
    for (const auto& zone : problems.getZones())
    {
        // Adding 0 turns a -0.0 from rounding into 0.0, which then reads +0.0.
        const float shown = std::round(zone.excessDb * 10.0f) / 10.0f + 0.0f;
        const auto excess = judged(zone) ? (shown >= 0.0f ? "+" : "") + juce::String(shown, 1) + " dB" : juce::String("-");
        text << row(zone.name, excess.paddedRight(' ', 10) + findingWord(zone.level, judged(zone)));
    }
    const int level = problems.getWarningLevel();
    text << row("Phase and balance",
                problems.getWarningText() + (level > 0 ? " (" + findingWord(level) + ")" : juce::String()));
    return text;
}

juce::var mixProblemsJson(const MixProblemDetector& problems)
{
    juce::Array<juce::var> zones;
    for (const auto& zone : problems.getZones())
    {
        auto* z = new juce::DynamicObject();
        z->setProperty("zone", juce::String(zone.name));
        z->setProperty("level", zone.level);
        z->setProperty("finding", findingWord(zone.level, judged(zone)));
        z->setProperty("excess_db", judged(zone) ? jsonNumber(zone.excessDb) : juce::var());
        zones.add(juce::var(z));
    }
    auto* stereo = new juce::DynamicObject();
    stereo->setProperty("message", problems.getWarningText());
    stereo->setProperty("level", problems.getWarningLevel());
    stereo->setProperty("finding", findingWord(problems.getWarningLevel()));

    auto* root = new juce::DynamicObject();
    root->setProperty("zones", zones);
    root->setProperty("phase_balance", juce::var(stereo));
    return juce::var(root);
}
} // namespace

juce::String formatReportText(const juce::String& label, const FileReport& report)
{
    const auto& r = report.loudness;
    juce::String text = "Loudness of " + label + ":\n";
    text << row("Integrated", level(r.integratedLufs, "LUFS"))
         << row("Loudness range", juce::String(r.loudnessRangeLu, 1) + " LU")
         << row("Max momentary", level(r.maxMomentaryLufs, "LUFS"))
         << row("Max short-term", level(r.maxShortTermLufs, "LUFS"))
         << row("True peak", level(r.truePeakDbtp, "dBTP"))
         << row("Sample peak", level(r.samplePeakDbfs, "dBFS"));

    text << "Master check (ceiling " << juce::String(MasterCheck::kCeilingDbtp, 1) << " dBTP):\n";
    for (const auto& target : MasterCheck::kTargets)
    {
        const auto v = MasterCheck::judge(r.integratedLufs, r.truePeakDbtp, target.loudnessLufs);
        text << "  " << juce::String(target.name).paddedRight(' ', 14)
             << (juce::String(target.loudnessLufs, 0) + " LUFS").paddedRight(' ', 10)
             << juce::String(MasterCheck::verdictText(v)).paddedRight(' ', 6)
             << "loudness " << (v.withinTarget ? "ok" : "off") << ", peak " << (v.belowCeiling ? "ok" : "over")
             << "\n";
    }
    return text + mixProblemsText(report.problems);
}

juce::String formatReportJson(const juce::String& file, const FileReport& report)
{
    const auto& r = report.loudness;
    auto* root = new juce::DynamicObject();
    root->setProperty("file", file);
    root->setProperty("integrated_lufs", jsonLevel(r.integratedLufs));
    root->setProperty("loudness_range_lu", levelExists(r.integratedLufs) ? jsonNumber(r.loudnessRangeLu) : juce::var());
    root->setProperty("max_momentary_lufs", jsonLevel(r.maxMomentaryLufs));
    root->setProperty("max_short_term_lufs", jsonLevel(r.maxShortTermLufs));
    root->setProperty("true_peak_dbtp", jsonLevel(r.truePeakDbtp));
    root->setProperty("sample_peak_dbfs", jsonLevel(r.samplePeakDbfs));
    root->setProperty("ceiling_dbtp", MasterCheck::kCeilingDbtp);

    juce::Array<juce::var> targets;
    for (const auto& target : MasterCheck::kTargets)
    {
        const auto v = MasterCheck::judge(r.integratedLufs, r.truePeakDbtp, target.loudnessLufs);
        auto* t = new juce::DynamicObject();
        t->setProperty("name", juce::String(target.name));
        t->setProperty("target_lufs", target.loudnessLufs);
        t->setProperty("loudness_within_target", v.withinTarget);
        t->setProperty("true_peak_below_ceiling", v.belowCeiling);
        t->setProperty("pass", v.pass);
        targets.add(juce::var(t));
    }
    root->setProperty("master_check", targets);
    root->setProperty("mix_problems", mixProblemsJson(report.problems));
    return juce::JSON::toString(juce::var(root));
}

bool measureFile(const juce::File& file, FileReport& report, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (!file.existsAsFile())
    {
        error = "file '" + file.getFullPathName() + "' does not exist";
        return false;
    }
    if (!checkAudioFileStructure(file, error))
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        error = "file '" + file.getFullPathName() + "' is unreadable or not a WAV, AIFF or FLAC file";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 8 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "file '" + file.getFullPathName() + "' has an unsupported channel count or length";
        return false;
    }

    // The whole file is measured in memory, sized by what its header claims: refuse headers that claim
    // more audio than an uncompressed file can hold, and anything beyond a sane memory budget.
    const auto claimedBytes = (double)reader->lengthInSamples * reader->numChannels * juce::jmax(1u, reader->bitsPerSample / 8);
    const bool compressed = file.hasFileExtension(".flac") || reader->getFormatName().containsIgnoreCase("flac");
    if (!compressed && claimedBytes > (double)file.getSize() + 4096.0)
    {
        error = "file '" + file.getFullPathName() + "' claims more audio than it contains";
        return false;
    }
    constexpr double kMaxAnalysisBytes = 4.0 * 1024.0 * 1024.0 * 1024.0;
    if ((double)reader->lengthInSamples * reader->numChannels * sizeof(float) > kMaxAnalysisBytes)
    {
        error = "file '" + file.getFullPathName() + "' is too long to analyse in memory";
        return false;
    }

    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    report.loudness = LoudnessReport::measure(audio, reader->sampleRate);
    report.problems = MixProblemReport::measure(audio, reader->sampleRate);
    return true;
}
