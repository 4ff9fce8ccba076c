#pragma once

#include <juce_core/juce_core.h>

/** Reading preset text that may come from anywhere on disk. */
namespace PresetJson
{
/** Deeper nesting than any preset could need; JUCE's parser recurses once per level, so a hostile
    file with millions of brackets would otherwise exhaust the stack. */
inline constexpr int kMaxNestingDepth = 64;

/** True when no object or array in `text` nests deeper than `maxDepth` (brackets inside strings,
    double- or single-quoted as the parser accepts them, do not count). */
bool nestingWithin(const juce::String& text, int maxDepth);

/** The parsed document, or a void var when the text is not a JSON object or array or nests too deeply. */
juce::var parse(const juce::String& text);
} // namespace PresetJson
