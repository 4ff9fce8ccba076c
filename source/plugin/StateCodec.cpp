#include "plugin/StateCodec.h"

#include "io/ExternalText.h"

#include <cmath>

namespace StateCodec
{
void write(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData)
{
    if (auto xml = state.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destData);
}

std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 kMagic = 0x21324356; // "VC2!", the framework's tag for this wrapper
    constexpr int kHeader = 8;
    if (data == nullptr || sizeInBytes <= kHeader || juce::ByteOrder::littleEndianInt(data) != kMagic)
        return nullptr;

    // The stored length is trusted no further than the bytes present, as the framework's reader
    // (juce::AudioProcessor::getXmlFromBinary) does; unlike it, the text is checked before it becomes a
    // string and before JUCE's XML reader sees it.
    const auto* text = static_cast<const char*>(data) + kHeader;
    const auto stored = (int)juce::ByteOrder::littleEndianInt(text - 4);
    const int length = juce::jmin(sizeInBytes - kHeader, stored);
    if (length <= 0 || !ExternalText::isValidUtf8(text, (size_t)length))
        return nullptr;
    return ExternalText::parseXml(juce::String::fromUTF8(text, length));
}

bool restore(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    if (auto xml = parseBinary(data, sizeInBytes))
        return restoreFromXml(state, *xml);
    return false;
}

bool restoreFromXml(juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml)
{
    if (!xml.getTagName().equalsIgnoreCase(state.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml(xml);
    if (!tree.isValid())
        return false;

    // A value that is not a finite number would reach the engine as NaN; treat it like a missing value,
    // which restores that parameter's default.
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer("value");
        if (value != nullptr && !std::isfinite((double)*value))
            child.removeProperty("value", nullptr);
    }

    // Keep the state's own root type so later copies are saved with the canonical tag.
    juce::ValueTree canonical(state.state.getType());
    canonical.copyPropertiesAndChildrenFrom(tree, nullptr);

    // The framework's replaceState() tells the host of every changed parameter while it holds the
    // tree's lock, which the host's own calls into the plug-in (saving state) also take: a host that
    // waits in its callback for such a call would never return. So the parameters are set here first,
    // with no lock held, and the tree then carries exactly the values they took, leaving
    // replaceState() nothing to announce.
    for (auto* p : state.processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (param == nullptr)
            continue;
        auto child = canonical.getChildWithProperty("id", param->paramID);
        const auto* stored = child.isValid() ? child.getPropertyPointer("value") : nullptr;
        const float target = stored != nullptr ? param->convertTo0to1((float)*stored) : param->getDefaultValue();
        if (param->getValue() != target)
            param->setValueNotifyingHost(target);
        if (child.isValid())
            child.setProperty("value", state.getRawParameterValue(param->paramID)->load(), nullptr);
    }

    state.replaceState(canonical);
    return true;
}
} // namespace StateCodec
