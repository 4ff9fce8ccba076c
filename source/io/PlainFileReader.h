#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads small files from folders that other programs can write to, where an entry may be anything:
    a link, a directory, a named pipe that would block a plain open for ever, or a file far larger than
    expected. Only regular files are ever opened, links are never followed, and nothing beyond the
    given size bound is read.
*/
namespace PlainFileReader
{
struct EntryInfo
{
    bool isRegularFile = false;
    juce::int64 sizeBytes = 0;
    /** Milliseconds since the epoch. */
    juce::int64 modifiedMs = 0;
};

/** What the folder entry itself is (a link is described as a link, not as its target); nullopt when
    it does not exist or cannot be examined. */
std::optional<EntryInfo> inspect(const juce::File& entry);

/** The whole content of a regular file of at most maxBytes bytes; nullopt when the entry is not a
    regular file, is larger, or cannot be read. Never blocks on a pipe or device. */
std::optional<juce::MemoryBlock> read(const juce::File& file, size_t maxBytes);
} // namespace PlainFileReader
