#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>

class KelvoEQAudioProcessor;

/** What every fuzz target shares: JUCE's runtime, one processor per process (building one costs far
    more than a single input), temporary files for the parsers that read from disk, and a hard failure
    that libFuzzer records as a crash with the input that caused it. */
namespace fuzzsupport
{
/** The process-wide processor, created (with the message manager it needs) on first use and prepared
    for stereo blocks at 48 kHz. */
KelvoEQAudioProcessor& processor();

/** The processor's full saved state. */
juce::MemoryBlock savedState(KelvoEQAudioProcessor& p);

/** Runs the reconfiguration a parameter change queued, then one short block of noise, and fails
    unless every output sample is finite. */
void processOneBlock(KelvoEQAudioProcessor& p);

/** A file of this process's own in the temporary folder, holding exactly `size` bytes. */
juce::File writeTemporaryFile(const uint8_t* data, size_t size, const juce::String& extension);

/** Stops the process with `what` on stderr; libFuzzer keeps the input as a crash artefact. */
[[noreturn]] void fail(const char* what);

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}
} // namespace fuzzsupport
