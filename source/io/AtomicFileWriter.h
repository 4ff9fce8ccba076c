#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Replaces a file as a whole: readers, and the file left behind after a failed write, only ever hold the
    old contents or the complete new ones. */
namespace AtomicFileWriter
{
/** Called with a stream on the temporary file; returns false to abandon the write. */
using Writer = std::function<bool(juce::OutputStream&)>;

/** Writes into a hidden temporary file in the target's folder (so the final rename never crosses file
    systems) and renames it over `target` only when every write and the flush to disk succeeded.
    Returns false, leaving `target` untouched and no temporary file behind, otherwise. */
bool replace(const juce::File& target, const Writer& writer);

/** `replace` with text written as UTF-8 without a byte-order mark, every line ending as `lineFeed`. */
bool replaceWithText(const juce::File& target, const juce::String& text, const char* lineFeed);
} // namespace AtomicFileWriter
