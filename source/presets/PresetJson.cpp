#include "presets/PresetJson.h"

namespace PresetJson
{
bool nestingWithin(const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // JUCE's parser also takes single-quoted strings; a double quote inside one is plain text, and
    // counting it as the start of a string would hide every bracket after it.
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                inString = false;
        }
        else if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
    return true;
}

juce::var parse(const juce::String& text)
{
    if (!nestingWithin(text, kMaxNestingDepth))
        return {};
    return juce::JSON::parse(text);
}
} // namespace PresetJson
