/*
 * Turns the command line into RenderOptions in one pass. Each value is checked by a small strict
 * parser before it is stored, and then the combinations of options are checked and the positional
 * arguments are assigned by mode: help or list, batch, analyze, screenshot-only or plain render.
 * Any error returns a ParseResult that holds only a message, never options that are half filled.
 * Two helpers sit beside the parser: one turns a loudness target into LUFS from a master-check
 * name or a number, and one maps the processing options to parameter ids for the processor.
 */
#include "RenderOptions.h"

#include "analysis/MasterCheck.h"

#include <cmath>

namespace
{
// Accepts digits only, so a sign or a decimal point never parses, and a negative value can only
// come from the defaults. Empty or whitespace-only text gives false, and value is left untouched
// on any failure.
bool parseInt(const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789"))
        return false;
    // Nine digits at most keep the value within int: 999999999 is below 2^31 - 1.
    if (trimmed.length() > 9)
        return false;
    value = trimmed.getIntValue();
    return true;
}
// One of the listed words, as its index; -1 for anything else.
int parseWord(const juce::String& text, const juce::StringArray& words)
{
    // Trimmed and lowercased first, so " Natural " matches and gives 1.
    return words.indexOf(text.trim().toLowerCase());
}

// 0, 0.25, 0.5, 0.75 or 1, written any plain decimal way ("1", "1.0", ".5").
bool parseQuarterStep(const juce::String& text, float& value)
{
    const auto trimmed = text.trim();
    // Signs, exponents, a second dot and a lone dot are refused before conversion, so text such as
    // "1e0" or "0.5.5" never reaches getDoubleValue.
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.") || trimmed.length() > 12 ||
        trimmed.indexOfChar('.') != trimmed.lastIndexOfChar('.') || trimmed == ".")
        return false;
    const double v = trimmed.getDoubleValue();
    // Quarter values are exact in binary, so the test is exact: 0.75 gives 3 and passes, while 0.3
    // gives 1.2 and fails.
    const double quarters = v * 4.0;
    if (v < 0.0 || v > 1.0 || quarters != std::floor(quarters))
        return false;
    value = (float)v;
    return true;
}

// "WxH" within the editor's size limits.
bool parseSize(const juce::String& text, int& width, int& height)
{
    // Lowercased so "1400X820" works. The split is at the first x, so "1400x820x2" leaves "820x2"
    // as the height, which parseInt refuses.
    const auto trimmed = text.trim().toLowerCase();
    if (!trimmed.containsChar('x'))
        return false;
    return parseInt(trimmed.upToFirstOccurrenceOf("x", false, false), width) &&
           parseInt(trimmed.fromFirstOccurrenceOf("x", false, false), height) &&
           width >= RenderOptions::minScreenshotWidth && width <= RenderOptions::maxScreenshotWidth &&
           height >= RenderOptions::minScreenshotHeight && height <= RenderOptions::maxScreenshotHeight;
}

// A plain decimal number with an optional sign: "-14", "-23.5", "+0", ".5".
bool parseDecimal(const juce::String& text, double& value)
{
    // The sign is stripped only for the shape check. The conversion reads the full trimmed text,
    // so "-23.5" keeps its sign, while "+-5" fails because "-5" contains a character outside the
    // allowed set.
    auto body = text.trim();
    if (body.startsWithChar('-') || body.startsWithChar('+'))
        body = body.substring(1);
    if (body.isEmpty() || body.length() > 12 || !body.containsOnly("0123456789.") || body == "." ||
        body.indexOfChar('.') != body.lastIndexOfChar('.'))
        return false;
    value = text.trim().getDoubleValue();
    return std::isfinite(value);
}

// Command-line words for the master-check targets, in MasterCheck::kTargets order.
const juce::StringArray kTargetWords{"spotify", "apple-music", "youtube", "club"};

// The index of each word is the value stored for "procMode": zero 0, natural 1, linear 2.
const juce::StringArray kModeWords{"zero", "natural", "linear"};
// The index of each word is the value stored for "pfMode": safe 0, balanced 1, strong 2.
const juce::StringArray kPhaseFixModeWords{"safe", "balanced", "strong"};
} // namespace

bool parseLoudnessTarget(const juce::String& text, float& lufs, juce::String& name)
{
    // A target name is tried first, and its index into MasterCheck::kTargets gives the loudness
    // and the name. A number must then lie from -60 to 0 LUFS. For example, "-14" gives -14 with
    // an empty name, and "-61" gives false.
    const int word = parseWord(text, kTargetWords);
    if (word >= 0)
    {
        const auto& target = MasterCheck::kTargets[(size_t)word];
        lufs = target.loudnessLufs;
        name = target.name;
        return true;
    }
    double value = 0.0;
    if (!parseDecimal(text, value) || value < RenderOptions::minTargetLufs || value > RenderOptions::maxTargetLufs)
        return false;
    lufs = (float)value;
    name = {};
    return true;
}

juce::StringPairArray parameterOverrides(const RenderOptions& options)
{
    juce::StringPairArray values;
    // Only options that were given become overrides. Left at -1, they stay out so the state's or
    // preset's values stand.
    if (options.processingMode >= 0)
        values.set("procMode", juce::String(options.processingMode));
    if (options.oversamplingOrder >= 0)
        values.set("osMode", juce::String(options.oversamplingOrder));
    if (options.phaseFixAmount >= 0.0f)
    {
        // Any amount, 0 included, also switches Phase Fix on. The amount is written as text, so
        // 0.5 becomes "0.5".
        values.set("phaseFix", "1");
        values.set("phaseFixAmt", juce::String(options.phaseFixAmount));
    }
    if (options.phaseFixMode >= 0)
        values.set("pfMode", juce::String(options.phaseFixMode));
    return values;
}

juce::String renderUsage()
{
    // The ranges in this text are repeated in the parser's error messages and in the RenderOptions
    // limits, so a change to one has to be made in all three.
    return "Usage: kelvo-render [options] INPUT OUTPUT\n"
           "       kelvo-render [options] --output-dir DIR INPUT...\n"
           "       kelvo-render --screenshot FILE.png [--size WxH] [options] [INPUT OUTPUT]\n"
           "       kelvo-render --analyze [--json] INPUT\n"
           "       kelvo-render --list-presets\n"
           "Renders an audio file (WAV, AIFF or FLAC; mono or stereo) through KELVO EQ at its own sample rate.\n"
           "\n"
           "Options:\n"
           "  --plugin PATH_OR_URI  process through a built plug-in: a .vst3 bundle path or an LV2 URI\n"
           "                        (default: the processor built into this tool)\n"
           "  --block N             samples per processing block, 1..65536 (default 512)\n"
           "  --sidechain FILE      feed FILE (mono or stereo, same sample rate) to the sidechain input\n"
           "  --state FILE          load settings: a saved plug-in state, or a KELVO_EQ parameter XML\n"
           "  --preset NAME_OR_FILE apply a factory preset (by name) or a preset file on top of the state\n"
           "  --list-presets        list the factory presets by category\n"
           "  --bit-depth 16|24|32  output bit depth (default: the input's; 32 is floating point)\n"
           "  --report              print the output's loudness, true peak, master-check verdicts and\n"
           "                        mix problems (tonal zones against a pink balance, phase and balance)\n"
           "  --json                print the report as JSON (implies --report)\n"
           "  --analyze             measure INPUT only; nothing is rendered or written\n"
           "  --mode zero|natural|linear\n"
           "                        processing mode (Zero Latency, Natural Phase, Linear Phase)\n"
           "  --oversampling 1|2|4|8\n"
           "                        oversampling factor\n"
           "  --phase-fix AMOUNT    switch Phase Fix on with AMOUNT 0, 0.25, 0.5, 0.75 or 1\n"
           "  --phase-fix-mode safe|balanced|strong\n"
           "                        Phase Fix mode\n"
           "                        (these four override the same settings of --state and --preset)\n"
           "  --keep-latency        keep the plug-in's latency in the output (by default the output is\n"
           "                        shifted back so it lines up with the input sample for sample)\n"
           "  --screenshot FILE.png draw the editor with these settings into a PNG; with INPUT and OUTPUT\n"
           "                        the picture shows the spectra and meters at the end of the render\n"
           "  --size WxH            screenshot size, 900x525 to 2400x1400 (default 1400x820)\n"
           "  --master-check        the screenshot shows the master check card open\n"
           "\n"
           "Mastering (after the EQ):\n"
           "  --normalize TARGET    bring the programme to TARGET with one gain: a loudness in LUFS (-14,\n"
           "                        -23.5) or spotify, apple-music, youtube or club; the gain stops where\n"
           "                        the true peak would pass the ceiling, and the report says so\n"
           "  --ceiling DBTP        true-peak ceiling for --normalize, -20 to 0 (default -1.0)\n"
           "  --limit               reach the target anyway: a look-ahead true-peak limiter holds the\n"
           "                        ceiling (it changes nothing where the peaks stay below it)\n"
           "  --output-dir DIR      render every INPUT into DIR under its own name (batch); a summary\n"
           "                        table follows (JSON with --json)\n"
           "  --jobs N              files rendered at once in a batch, 1..64 (default: one per core;\n"
           "                        one at a time with --plugin)\n"
           "  --album               with --normalize and --output-dir: one gain for every file, from\n"
           "                        their loudness together, so their relative loudness is kept\n"
           "  --overwrite           replace files that already exist in DIR\n"
           "\n"
           "  --quiet               no progress bar\n"
           "  --help                show this help\n";
}

ParseResult parseRenderOptions(const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;
    // Width and height have defaults, so their values cannot show whether --size was given; this
    // flag records it.
    bool sizeGiven = false;

    // Returns a result with no options, only the message.
    auto fail = [](const juce::String& message) {
        ParseResult r;
        r.error = message;
        return r;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Options with a value accept both "--opt value" and "--opt=value".
        juce::String name = arg, value;
        bool hasInlineValue = false;
        // Only arguments that start with "--" are split, and at the first '=' only, so
        // "--state=a=b.xml" gives the value "a=b.xml". A flag given as "--quiet=1" keeps the name
        // "--quiet" and its value is ignored.
        if (arg.startsWith("--") && arg.containsChar('='))
        {
            name = arg.upToFirstOccurrenceOf("=", false, false);
            value = arg.fromFirstOccurrenceOf("=", false, false);
            hasInlineValue = true;
        }

        // Without an inline value this consumes the next argument by moving i, so that argument is
        // never read as an option or a positional. A value that starts with '-' is taken as it is,
        // so "--normalize -14" works.
        auto takeValue = [&](juce::String& out) -> bool {
            if (hasInlineValue)
            {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        if (name == "--help" || name == "-h")
        {
            options.help = true;
        }
        else if (name == "--quiet")
        {
            options.quiet = true;
        }
        else if (name == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (name == "--report")
        {
            options.report = true;
        }
        else if (name == "--json")
        {
            // --json also turns the report on.
            options.json = options.report = true;
        }
        else if (name == "--analyze")
        {
            options.analyze = true;
        }
        else if (name == "--keep-latency")
        {
            options.keepLatency = true;
        }
        else if (name == "--master-check")
        {
            options.masterCheck = true;
        }
        else if (name == "--limit")
        {
            options.limit = true;
        }
        else if (name == "--album")
        {
            options.album = true;
        }
        else if (name == "--overwrite")
        {
            options.overwrite = true;
        }
        else if (name == "--normalize" || name == "--ceiling" || name == "--output-dir" || name == "--jobs")
        {
            juce::String v;
            // An empty inline value such as "--normalize=" fails here as well.
            if (!takeValue(v) || v.isEmpty())
                return fail(name + " needs a value");

            if (name == "--normalize")
            {
                if (!parseLoudnessTarget(v, options.targetLufs, options.targetName))
                    return fail("--normalize takes a loudness from -60 to 0 LUFS or spotify, apple-music, youtube "
                                "or club, got '" + v + "'");
                options.normalize = true;
            }
            else if (name == "--ceiling")
            {
                double ceiling = 0.0;
                if (!parseDecimal(v, ceiling) || ceiling < RenderOptions::minCeilingDbtp ||
                    ceiling > RenderOptions::maxCeilingDbtp)
                    return fail("--ceiling must be a true peak from -20 to 0 dBTP, got '" + v + "'");
                options.ceilingDbtp = (float)ceiling;
                options.ceilingGiven = true;
            }
            else if (name == "--output-dir")
            {
                options.outputDir = v;
            }
            else if (!parseInt(v, options.jobs) || options.jobs < 1 || options.jobs > RenderOptions::maxJobs)
            {
                return fail("--jobs must be a whole number from 1 to 64, got '" + v + "'");
            }
        }
        else if (name == "--mode" || name == "--oversampling" || name == "--phase-fix" || name == "--phase-fix-mode")
        {
            juce::String v;
            if (!takeValue(v) || v.isEmpty())
                return fail(name + " needs a value");

            if (name == "--mode")
            {
                options.processingMode = parseWord(v, kModeWords);
                if (options.processingMode < 0)
                    return fail("--mode must be zero, natural or linear, got '" + v + "'");
            }
            else if (name == "--oversampling")
            {
                int factor = 0;
                if (!parseInt(v, factor) || (factor != 1 && factor != 2 && factor != 4 && factor != 8))
                    return fail("--oversampling must be 1, 2, 4 or 8, got '" + v + "'");
                // The factor becomes its power of two: 1 gives 0, 2 gives 1, 4 gives 2 and 8 gives
                // 3.
                options.oversamplingOrder = factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : 3;
            }
            else if (name == "--phase-fix")
            {
                if (!parseQuarterStep(v, options.phaseFixAmount))
                    return fail("--phase-fix must be 0, 0.25, 0.5, 0.75 or 1, got '" + v + "'");
            }
            else
            {
                options.phaseFixMode = parseWord(v, kPhaseFixModeWords);
                if (options.phaseFixMode < 0)
                    return fail("--phase-fix-mode must be safe, balanced or strong, got '" + v + "'");
            }
        }
        else if (name == "--screenshot" || name == "--size")
        {
            juce::String v;
            if (!takeValue(v) || v.isEmpty())
                return fail(name + " needs a value");
            if (name == "--screenshot")
            {
                // The check ignores case, so "shot.PNG" is accepted.
                if (!v.endsWithIgnoreCase(".png"))
                    return fail("--screenshot writes a PNG file: the name must end in .png, got '" + v + "'");
                options.screenshot = v;
            }
            else
            {
                if (!parseSize(v, options.screenshotWidth, options.screenshotHeight))
                    return fail("--size must be WIDTHxHEIGHT from 900x525 to 2400x1400, got '" + v + "'");
                sizeGiven = true;
            }
        }
        else if (name == "--plugin" || name == "--sidechain" || name == "--state" || name == "--preset" || name == "--block" ||
                 name == "--bit-depth")
        {
            juce::String v;
            if (!takeValue(v) || v.isEmpty())
                return fail(name + " needs a value");

            if (name == "--plugin")
                options.plugin = v;
            else if (name == "--sidechain")
                options.sidechain = v;
            else if (name == "--state")
                options.stateFile = v;
            else if (name == "--preset")
                options.preset = v;
            else if (name == "--block")
            {
                if (!parseInt(v, options.blockSize) || options.blockSize < RenderOptions::minBlock ||
                    options.blockSize > RenderOptions::maxBlock)
                    return fail("--block must be a whole number from 1 to 65536, got '" + v + "'");
            }
            else
            {
                if (!parseInt(v, options.bitDepth) ||
                    (options.bitDepth != 16 && options.bitDepth != 24 && options.bitDepth != 32))
                    return fail("--bit-depth must be 16, 24 or 32, got '" + v + "'");
            }
        }
        else if (arg.startsWith("-") && arg != "-")
        {
            return fail("unknown option '" + arg + "' (see --help)");
        }
        else
        {
            positional.add(arg);
        }
    }

    // Help and the preset list return before any combination check, so other conflicts on the same
    // line are not reported.
    if (options.help || options.listPresets)
        return {options, {}};

    if (options.analyze && options.screenshot.isNotEmpty())
        return fail("--screenshot cannot be combined with --analyze");
    // Checked before --analyze returns, which would otherwise ignore them without a word.
    if (sizeGiven && options.screenshot.isEmpty())
        return fail("--size only applies to --screenshot");
    if (options.masterCheck && options.screenshot.isEmpty())
        return fail("--master-check only applies to --screenshot");
    // Runs before the batch check, so "--album" given alone reports the missing --normalize first.
    if (options.album && !options.normalize)
        return fail("--album needs --normalize");
    if (options.limit && !options.normalize)
        return fail("--limit needs --normalize");
    if (options.ceilingGiven && !options.normalize)
        return fail("--ceiling only applies to --normalize");
    const bool batch = options.outputDir.isNotEmpty();
    // jobs != 0 shows that --jobs was given, since the parser refuses 0. The message names the
    // first of --album, --jobs and --overwrite that was set.
    if (!batch && (options.album || options.jobs != 0 || options.overwrite))
        return fail(juce::String(options.album ? "--album" : options.jobs != 0 ? "--jobs" : "--overwrite") +
                    " only applies to --output-dir");
    if (options.analyze && (options.normalize || batch))
        return fail(juce::String(options.normalize ? "--normalize" : "--output-dir") +
                    " cannot be combined with --analyze");
    if (batch)
    {
        // A batch takes every positional argument as an input and leaves input and output empty.
        if (options.screenshot.isNotEmpty() || options.sidechain.isNotEmpty())
            return fail(juce::String(options.screenshot.isNotEmpty() ? "--screenshot" : "--sidechain") +
                        " cannot be combined with --output-dir");
        if (positional.isEmpty())
            return fail("--output-dir needs at least one INPUT file");
        options.inputs = positional;
        return {options, {}};
    }

    if (options.analyze)
    {
        if (positional.size() != 1)
            return fail("--analyze takes exactly one INPUT file, got " + juce::String(positional.size()) +
                        " argument(s)");
        options.input = positional[0];
        return {options, {}};
    }

    if (options.screenshot.isNotEmpty())
    {
        if (options.plugin.isNotEmpty())
            return fail("--screenshot draws the editor built into this tool and cannot be combined with --plugin");
        // A screenshot with no files draws only the editor, but a report or a sidechain needs the
        // files. With positional arguments it goes on to the check for exactly two.
        if (positional.isEmpty())
        {
            if (options.report || options.sidechain.isNotEmpty())
                return fail(juce::String(options.report ? "--report" : "--sidechain") +
                            " needs INPUT and OUTPUT files");
            return {options, {}};
        }
    }

    // A plain render, or a screenshot with files, needs exactly INPUT and OUTPUT.
    if (positional.size() != 2)
        return fail("expected INPUT and OUTPUT files, got " + juce::String(positional.size()) +
                    " argument(s) (see --help)");

    options.input = positional[0];
    options.output = positional[1];
    return {options, {}};
}
