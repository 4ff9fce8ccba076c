/*
 * Checks how ExternalText handles raw bytes. isValidUtf8 is tested on well-formed and malformed
 * sequences. decode is tested on UTF-8 with and without a byte-order mark, on UTF-16 in both byte
 * orders, and on input it must turn into an empty string. parseXml is tested on documents it must
 * refuse and on documents it must accept.
 */
#include <gtest/gtest.h>

#include "io/ExternalText.h"

#include <string>

namespace
{
// Each label names the byte pattern, so a failure says which rule broke.
struct Case
{
    const char* label;
    std::string bytes;
    bool valid;
};
} // namespace

TEST(ExternalText, OnlyWellFormedUtf8IsValid)
{
    // Validation stops at the first NUL within the given size, so the bytes after it in the NUL
    // case are not checked. The smallest two- and three-byte forms and the top of the code range
    // are accepted, while overlong forms, surrogates and anything past U+10FFFF are refused.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "KELVO EQ", true},
        {"two-, three- and four-byte characters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9a", true},
        {"byte-order mark", "\xef\xbb\xbf{}", true},
        {"malformed bytes after a NUL are never read", std::string("ok\0\xff", 4), true},
        {"0xFF lead byte", "ab\xff", false},
        {"run of 0xFF", std::string(64, '\xff'), false},
        {"sequence cut short at the end", "abc\xe2\x82", false},
        {"four-byte lead as the last byte", "x\xf0", false},
        {"stray continuation byte", "\x80x", false},
        {"lead byte followed by ASCII", "\xc3(", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        // Overlong forms (the framework's strings mis-count these and wrote past their end on a command
        // line holding "\xc0\x80"), surrogates, and the largest and smallest forms that are fine.
        {"overlong NUL", "--plugin=a\xc0\x80\xc8\x80", false},
        {"overlong two-byte slash", "\xc1\xaf", false},
        {"overlong three-byte", "\xe0\x80\xaf", false},
        {"overlong four-byte", "\xf0\x80\x80\xaf", false},
        {"UTF-16 surrogate", "\xed\xa0\x80", false},
        {"U+D7FF and U+E000", "\xed\x9f\xbf\xee\x80\x80", true},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", true},
        {"U+0080 and U+0800", "\xc2\x80\xe0\xa0\x80", true},
    };
    // The size is passed explicitly, so embedded NULs count as part of the input.
    for (const auto& c : cases)
        EXPECT_EQ(ExternalText::isValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.label;
}

TEST(ExternalText, DecodesLikeJuceOrGivesNothing)
{
    const auto decode = [](const std::string& bytes)
    { return ExternalText::decode(bytes.data(), bytes.size()); };

    // Well-formed UTF-8 must decode to the same string as JUCE's own UTF-8 reading, and a leading
    // UTF-8 byte-order mark is dropped.
    EXPECT_EQ(decode("preset \xe2\x80\x93 name"),
              juce::String(juce::CharPointer_UTF8("preset \xe2\x80\x93 name")));
    EXPECT_EQ(decode("\xef\xbb\xbf{\"a\": 1}"), "{\"a\": 1}");
    // UTF-16 with a byte-order mark, little- and big-endian.
    EXPECT_EQ(decode(std::string("\xff\xfe{\0}\0", 6)), "{}");
    EXPECT_EQ(decode(std::string("\xfe\xff\0{\0}", 6)), "{}");
    // One byte is one character, as juce::String::createStringFromData reads it.
    EXPECT_EQ(decode("\xe9"), juce::String::charToString(0xe9));

    // An invalid byte inside longer text gives an empty string rather than a partial decode,
    // whether it sits in JSON or in the middle of an XML declaration.
    EXPECT_TRUE(decode("{\"name\": \"x\xff\"}").isEmpty());
    EXPECT_TRUE(
        decode(std::string("<?xml ve") + std::string(64, '\xff') + "rsion=\"1.0\"?><KELVO_EQ>").isEmpty());
    // A null pointer gives an empty string even when the size is not zero.
    EXPECT_TRUE(ExternalText::decode(nullptr, 4).isEmpty());
}

TEST(ExternalText, XmlWithAProcessingInstructionInsideIsRefused)
{
    // JUCE's reader would never return from the first one.
    EXPECT_EQ(ExternalText::parseXml("<a><?x?>y</a>"), nullptr);
    // A processing instruction is refused anywhere in the body, while a leading XML declaration is
    // allowed, as the accepted cases below show.
    EXPECT_EQ(ExternalText::parseXml("<?xml version=\"1.0\"?><KELVO_EQ><?pi?>text</KELVO_EQ>"), nullptr);
    // Nor is a repeated attribute well-formed, at any depth.
    EXPECT_EQ(ExternalText::parseXml("<KELVO_EQ><PARAM id=\"b0_slope\" value=\"x\" value=\"5\"/></KELVO_EQ>"),
              nullptr);
    // The duplicate-attribute check also reaches nested elements, here three levels down.
    EXPECT_EQ(ExternalText::parseXml("<a><b><c d=\"1\" d=\"1\"/></b></a>"), nullptr);

    // Accepted inputs are a plain document, a declaration with an encoding followed by a newline,
    // and leading spaces with a comment and an escaped "&lt;?" in an attribute value, which must
    // not be taken for a processing instruction.
    for (const auto* text : {"<KELVO_EQ><PARAM id=\"b0_on\" value=\"1\"/></KELVO_EQ>",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KELVO_EQ/>",
                             "  <?xml version=\"1.0\"?><!-- saved --><KELVO_EQ a=\"&lt;?\"/>"})
    {
        // Each input must parse to a root element tagged KELVO_EQ.
        auto xml = ExternalText::parseXml(text);
        ASSERT_NE(xml, nullptr) << text;
        EXPECT_TRUE(xml->hasTagName("KELVO_EQ"));
    }
}
