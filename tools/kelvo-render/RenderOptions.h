#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The command line of kelvo-render, parsed and range-checked before any file is touched. */
struct RenderOptions
{
    juce::String input;
    juce::String output;
    juce::String plugin;    // empty: the processor linked into the tool
    juce::String sidechain; // empty: no sidechain
    juce::String stateFile; // empty: default settings
    juce::String preset;    // factory preset name or preset file, applied on top of the state
    int blockSize = 512;
    // Processing settings applied on top of the state; -1 leaves the state's (or default) value.
    int processingMode = -1;     // "procMode": 0 zero, 1 natural, 2 linear
    int oversamplingOrder = -1;  // "osMode": 0 ... 3 for 1x ... 8x
    float phaseFixAmount = -1.0f; // "phaseFixAmt"; setting it also switches "phaseFix" on
    int phaseFixMode = -1;       // "pfMode": 0 safe, 1 balanced, 2 strong
    bool keepLatency = false;    // leave the plug-in's latency in the output instead of compensating
    int bitDepth = 0; // 0: the input's own depth
    bool help = false;
    bool quiet = false;
    bool listPresets = false;
    bool report = false; // loudness report of the output after rendering
    bool json = false;   // the report as JSON
    bool analyze = false; // measure INPUT only, write nothing
    juce::String screenshot; // PNG of the editor; without INPUT/OUTPUT nothing is rendered
    int screenshotWidth = 1400;
    int screenshotHeight = 820;
    bool masterCheck = false; // the screenshot shows the master check card open

    // Mastering: one gain (and optionally a true-peak limiter) to a loudness target after the EQ.
    bool normalize = false;
    float targetLufs = -14.0f;
    juce::String targetName; // the master-check target's name, or empty for a number given in LUFS
    float ceilingDbtp = -1.0f;
    bool ceilingGiven = false;
    bool limit = false;

    // Batch: every input into outputDir under its own name.
    juce::String outputDir; // empty: one INPUT and one OUTPUT
    juce::StringArray inputs;
    int jobs = 0; // 0: one per core
    bool album = false;
    bool overwrite = false;

    static constexpr int minBlock = 1;
    static constexpr int maxBlock = 65536;
    // The editor's window size limits.
    static constexpr int minScreenshotWidth = 900, minScreenshotHeight = 525;
    static constexpr int maxScreenshotWidth = 2400, maxScreenshotHeight = 1400;
    static constexpr float minTargetLufs = -60.0f, maxTargetLufs = 0.0f;
    static constexpr float minCeilingDbtp = -20.0f, maxCeilingDbtp = 0.0f;
    static constexpr int maxJobs = 64;
};

struct ParseResult
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
};

ParseResult parseRenderOptions(const juce::StringArray& args);

/** A loudness target as the command line names it: a level in LUFS ("-14", "-23.5") or a master-check
    target ("spotify", "apple-music", "youtube", "club"). False for anything else. */
bool parseLoudnessTarget(const juce::String& text, float& lufs, juce::String& name);

/** The parameter values (id, plain value) that the processing options above stand for. */
juce::StringPairArray parameterOverrides(const RenderOptions& options);

juce::String renderUsage();
