/*
 * Reads a settings file in either of two forms. A binary state whose tree has a KELVO_EQ root is
 * kept byte for byte. Plain XML is checked child by child and then converted to the same binary
 * form. mergeParameterOverrides later rewrites PARAM values inside such a blob. Parameter IDs are
 * checked against a list taken once from a processor instance built on first use.
 */
#include "hosting/StateFile.h"

#include "io/ExternalText.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"

namespace
{
constexpr const char* kRootTag = "KELVO_EQ";

bool isKelvoState(const juce::XmlElement& xml)
{
    // The comparison ignores case, so a kelvo_eq root is accepted too.
    return xml.getTagName().equalsIgnoreCase(kRootTag);
}

// A mistyped ID would otherwise be ignored silently and the render would quietly use a default.
bool isParameterID(const juce::String& id)
{
    // The list is built once, on the first call, from a temporary processor. Parameters that are
    // not HostedAudioProcessorParameter contribute no ID, so a file cannot name them.
    static const juce::StringArray ids = [] {
        juce::StringArray all;
        KelvoEQAudioProcessor probe;
        for (auto* p : probe.getParameters())
            if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
                all.add(withID->getParameterID());
        return all;
    }();
    return ids.contains(id);
}
} // namespace

bool loadStateFile(const juce::File& file, juce::MemoryBlock& blob, juce::String& error)
{
    const auto name = file.getFullPathName();
    // existsAsFile is false for a folder as well as a missing path.
    if (!file.existsAsFile())
    {
        error = "state file '" + name + "' does not exist";
        return false;
    }

    juce::MemoryBlock data;
    // A zero-byte file is refused together with an unreadable one.
    if (!file.loadFileAsData(data) || data.isEmpty())
    {
        error = "state file '" + name + "' is empty or unreadable";
        return false;
    }

    // A binary blob as the plug-in saves it.
    if (data.getSize() >= 8 && std::memcmp(data.getData(), "VC2!", 4) == 0)
    {
        // The bytes are parsed only to check the root; the blob itself is kept exactly as read.
        auto xml = StateCodec::parseBinary(data.getData(), (int)data.getSize());
        if (xml == nullptr || !isKelvoState(*xml))
        {
            error = "state file '" + name + "' is a damaged or foreign plug-in state";
            return false;
        }
        blob = std::move(data);
        return true;
    }

    // Malformed UTF-8 decodes to an empty string, which parseXml rejects, so it reports as not
    // well-formed.
    auto xml = ExternalText::parseXml(ExternalText::decode(data.getData(), data.getSize()));
    if (xml == nullptr)
    {
        error = "state file '" + name + "' is neither a plug-in state nor well-formed XML";
        return false;
    }
    if (!isKelvoState(*xml))
    {
        error = "state file '" + name + "' has root <" + xml->getTagName() + ">, expected <" + kRootTag + ">";
        return false;
    }
    // Only the children are checked. Attributes on the root itself pass unexamined.
    for (auto* child : xml->getChildIterator())
    {
        if (!child->hasTagName("PARAM") || !child->hasAttribute("id") || !child->hasAttribute("value"))
        {
            error = "state file '" + name + "': every child must be <PARAM id=\"...\" value=\"...\"/>";
            return false;
        }
        const auto id = child->getStringAttribute("id");
        if (!isParameterID(id))
        {
            error = "state file '" + name + "': unknown parameter id '" + id + "'";
            return false;
        }
        const auto value = child->getStringAttribute("value").trim();
        // Only the characters are checked, not their order. So "1-2" passes, while "0.5dB" and an
        // empty value are refused.
        if (value.isEmpty() || !value.containsOnly("0123456789+-.eE"))
        {
            error = "state file '" + name + "': parameter '" + child->getStringAttribute("id") +
                    "' has a non-numeric value '" + value + "'";
            return false;
        }
    }

    // The checked tree becomes the binary form that setStateInformation reads.
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return true;
}

void mergeParameterOverrides(juce::MemoryBlock& blob, const juce::StringPairArray& overrides)
{
    // With no overrides, the blob is left exactly as it is, even when empty.
    if (overrides.size() == 0)
        return;

    std::unique_ptr<juce::XmlElement> xml;
    if (!blob.isEmpty())
        xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int)blob.getSize());
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement>(kRootTag);

    for (int i = 0; i < overrides.size(); ++i)
    {
        // getAllKeys and getAllValues share one order, so key i pairs with value i.
        const auto id = overrides.getAllKeys()[i];
        // The search looks at direct children with a matching id, whatever their tag name.
        auto* param = xml->getChildByAttribute("id", id);
        if (param == nullptr)
        {
            param = xml->createNewChildElement("PARAM");
            param->setAttribute("id", id);
        }
        // Override values are written as given; unlike loadStateFile, nothing checks that they are
        // numeric.
        param->setAttribute("value", overrides.getAllValues()[i]);
    }

    blob.reset();
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
}
