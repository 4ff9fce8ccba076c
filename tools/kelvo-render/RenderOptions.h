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
    int bitDepth = 0; // 0: the input's own depth
    bool help = false;
    bool quiet = false;
    bool listPresets = false;
    bool report = false; // loudness report of the output after rendering
    bool json = false;   // the report as JSON
    bool analyze = false; // measure INPUT only, write nothing

    static constexpr int minBlock = 1;
    static constexpr int maxBlock = 65536;
};

struct ParseResult
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
};

ParseResult parseRenderOptions(const juce::StringArray& args);

juce::String renderUsage();
