#include "io/ExternalText.h"

#include <limits>

namespace ExternalText
{
bool isValidUtf8(const void* data, size_t size)
{
    if (size > (size_t)std::numeric_limits<int>::max())
        return false;
    // The framework's own check lets overlong forms through ("\xc0\x80" is a NUL in disguise), and its
    // strings then count characters and bytes differently and write past their end. Only the shortest
    // form of each scalar value is well-formed: no overlong forms, no surrogates, nothing past U+10FFFF.
    const auto* bytes = static_cast<const juce::uint8*>(data);
    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        const juce::uint8 lead = bytes[i];
        int extra = 0;
        juce::uint8 low = 0x80, high = 0xbf; // the allowed range of the first continuation byte
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;
        if (size - i - 1 < (size_t)extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const juce::uint8 b = bytes[i + (size_t)k];
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf))
                return false;
        }
        i += (size_t)extra + 1;
    }
    return true;
}

juce::String decode(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t)std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const juce::uint8*>(data);
    // A single byte is taken as one character, and UTF-16 is converted unit by unit: neither is
    // read as UTF-8.
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes));
    if (size > 1 && !utf16 && !isValidUtf8(bytes, size))
        return {};
    return juce::String::createStringFromData(bytes, (int)size);
}

namespace
{
// Iterative, so a hostile document nested deeply cannot exhaust the stack here.
bool hasRepeatedAttribute(const juce::XmlElement& root)
{
    juce::Array<const juce::XmlElement*> pending{&root};
    while (!pending.isEmpty())
    {
        const auto* element = pending.removeAndReturn(pending.size() - 1);
        juce::StringArray names;
        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (!names.addIfNotAlreadyThere(element->getAttributeName(i)))
                return true;
        for (const auto* child : element->getChildIterator())
            pending.add(child);
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXml(const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith("<?"))
        body = body.fromFirstOccurrenceOf("?>", false, false);
    if (body.contains("<?"))
        return nullptr;

    auto xml = juce::parseXML(text);
    if (xml != nullptr && hasRepeatedAttribute(*xml))
        return nullptr;
    return xml;
}
} // namespace ExternalText
