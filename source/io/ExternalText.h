#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Text that arrives as bytes from outside: state blobs from a host, preset and settings files, command
    lines.

    juce::String trusts its bytes to be well-formed UTF-8: the lead byte of a sequence says how many
    bytes to step over, so a malformed sequence at the end makes every later read run past the
    buffer. Bytes therefore become a String only after they have been checked.
*/
namespace ExternalText
{
/** True when the bytes are well-formed UTF-8 up to their end or their first NUL (all that a String
    made from them would read). */
bool isValidUtf8(const void* data, size_t size);

/** Decodes bytes as juce::String::createStringFromData does (UTF-16 with a byte-order mark, otherwise
    UTF-8 with or without one), or gives an empty string when UTF-8 bytes are malformed. */
juce::String decode(const void* data, size_t size);
/** Parses an XML document from outside. JUCE 7's reader never returns from a processing instruction
    followed by text inside an element (`<a><?x?>y</a>`), so a document with a processing instruction
    anywhere but its leading declaration is refused; none of ours has one. An element that repeats an
    attribute is not well-formed XML either, and JUCE's reader and its value trees disagree on which
    copy counts, so such a document is refused too. */
std::unique_ptr<juce::XmlElement> parseXml(const juce::String& text);
} // namespace ExternalText
