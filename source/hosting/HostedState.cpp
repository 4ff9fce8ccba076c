/*
 * Hands a state blob to a processor in the form that processor reads. The linked processor takes
 * the bytes as they are. For a hosted VST3 or LV2 instance, the instance's own current state is
 * read first, and the blob is spliced into that container before setStateInformation is called
 * with the result. Any other hosted format is refused with an error, and nothing is applied.
 */
#include "hosting/HostedState.h"

namespace
{
bool applyVst3(juce::AudioProcessor& processor, const juce::MemoryBlock& blob, juce::String& error)
{
    juce::MemoryBlock current;
    processor.getStateInformation(current);
    // The VST3 host's state must decode as binary-wrapped XML with a VST3PluginState root.
    // Anything else means the container is not understood, so nothing is sent to the plug-in.
    auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), (int)current.getSize());
    if (xml == nullptr || !xml->hasTagName("VST3PluginState"))
    {
        error = "the VST3 host returned an unexpected state container";
        return false;
    }

    // The component state lives as base64 text in the IComponent child. A missing child is
    // created, and old text is removed so that only the new blob remains.
    auto* component = xml->getChildByName("IComponent");
    if (component == nullptr)
        component = xml->createNewChildElement("IComponent");
    component->deleteAllTextElements();
    component->addTextElement(blob.toBase64Encoding());
    // The controller state would re-apply the parameter values of the old component state.
    if (auto* controller = xml->getChildByName("IEditController"))
        xml->removeChildElement(controller, true);

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(*xml, wrapped);
    processor.setStateInformation(wrapped.getData(), (int)wrapped.getSize());
    return true;
}

bool applyLv2(juce::AudioProcessor& processor, const juce::MemoryBlock& blob, juce::String& error)
{
    juce::MemoryBlock current;
    processor.getStateInformation(current);
    // The whole container is handled as text so that one property value can be replaced in place.
    const auto text = juce::String::fromUTF8(static_cast<const char*>(current.getData()), (int)current.getSize());

    // The plug-in's own state travels as one string property ending in ":StateString".
    const auto key = text.indexOf(":StateString>");
    // The value is the first quoted string after the key. For `...:StateString> "abc"`, open is
    // the first quote and close the one after c, so abc is replaced. A missing key or missing
    // quote leaves close at -1.
    const auto open = key < 0 ? -1 : text.indexOfChar(key, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar(open + 1, '"');
    if (close < 0)
    {
        error = "the LV2 host returned a state without the plug-in's state property";
        return false;
    }

    const auto replaced = text.substring(0, open + 1) + blob.toBase64Encoding() + text.substring(close);
    // The size counts one byte more than the text, so the terminating NUL from toRawUTF8 is passed
    // along too.
    juce::MemoryBlock wrapped(replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
    processor.setStateInformation(wrapped.getData(), (int)wrapped.getSize());
    return true;
}
} // namespace

bool applyPluginState(juce::AudioProcessor& processor, const juce::MemoryBlock& blob, juce::String& error)
{
    // Only a hosted instance needs a container; the linked processor reads the blob directly.
    const auto* instance = dynamic_cast<juce::AudioPluginInstance*>(&processor);
    if (instance == nullptr)
    {
        processor.setStateInformation(blob.getData(), (int)blob.getSize());
        return true;
    }

    const auto format = instance->getPluginDescription().pluginFormatName;
    if (format == "VST3")
        return applyVst3(processor, blob, error);
    if (format == "LV2")
        return applyLv2(processor, blob, error);

    error = "cannot pass a state to a " + format + " plug-in";
    return false;
}
