#include "plugin/ExternalText.h"

#include <limits>

namespace ExternalText
{
bool isValidUtf8(const void* data, size_t size)
{
    if (size > (size_t)std::numeric_limits<int>::max())
        return false;
    return size == 0 || juce::CharPointer_UTF8::isValidString(static_cast<const char*>(data), (int)size);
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
