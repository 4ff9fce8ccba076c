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
    int blockSize = 512;
    int bitDepth = 0; // 0: the input's own depth
    bool help = false;
    bool quiet = false;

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
