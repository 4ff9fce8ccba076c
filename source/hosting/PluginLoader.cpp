/*
 * Turns a spec string into a processor to render through. An empty spec gives the linked
 * processor, a URI-like string goes to the LV2 host, and an existing .vst3 path goes to the VST3
 * host. After loading, applyLayout sets the main and sidechain buses, and hostBufferChannels gives
 * the buffer width processBlock must receive. Failures come back as message text, never as a null
 * result without a reason.
 */
#include "hosting/PluginLoader.h"
#include "plugin/PluginProcessor.h"

namespace
{
bool looksLikeUri(const juce::String& spec)
{
    // Any "://" or a "urn:" prefix in either case counts as a URI; everything else is treated as a
    // path.
    return spec.contains("://") || spec.startsWithIgnoreCase("urn:");
}

LoadedProcessor hosted(juce::AudioPluginFormat* format, const juce::String& identifier, const juce::String& kind,
                       double sampleRate, int blockSize)
{
    // addFormat gives the manager ownership of the format the caller created with new.
    juce::AudioPluginFormatManager manager;
    manager.addFormat(format);

    LoadedProcessor result;
    juce::OwnedArray<juce::PluginDescription> types;
    // Only the first description found is instantiated, so a bundle holding several types loads
    // its first one.
    format->findAllTypesForFile(types, identifier);
    if (types.isEmpty())
    {
        result.error = "could not load plug-in '" + identifier + "': no " + kind + " plug-in found there";
        return result;
    }

    juce::String error;
    auto instance = manager.createPluginInstance(*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        // The host's own message is used when it gave one; otherwise a generic reason is filled
        // in.
        result.error = "could not load plug-in '" + identifier + "': " +
                       (error.isNotEmpty() ? error : juce::String("the host could not create it"));
        return result;
    }

    result.processor = std::move(instance);
    result.description = kind + " " + identifier;
    return result;
}
} // namespace

LoadedProcessor loadProcessor(const juce::String& spec, double sampleRate, int blockSize)
{
    if (spec.isEmpty())
    {
        LoadedProcessor result;
        result.processor = std::make_unique<KelvoEQAudioProcessor>();
        result.description = "linked";
        return result;
    }

    if (looksLikeUri(spec))
        return hosted(new juce::LV2PluginFormat(), spec, "LV2", sampleRate, blockSize);

    // Relative specs resolve against the current working directory. getChildFile leaves an
    // absolute path as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(spec);
    if (!file.exists())
        return {nullptr, {}, "could not load plug-in '" + spec + "': no such file or folder"};
    // Existence is checked first, so a mistyped path reports as missing rather than as the wrong
    // kind.
    if (!file.hasFileExtension(".vst3"))
        return {nullptr, {}, "could not load plug-in '" + spec + "': expected a .vst3 bundle or an LV2 URI"};

    return hosted(new juce::VST3PluginFormat(), file.getFullPathName(), "VST3", sampleRate, blockSize);
}

bool applyLayout(juce::AudioProcessor& processor, int mainChannels, int scChannels, juce::String& error)
{
    // Any count other than 1 maps to stereo, so asking for 0 or 6 channels requests stereo.
    const auto set = [](int channels) {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    };

    auto layout = processor.getBusesLayout();
    // Input and output bus 0 are the main buses; a plug-in lacking either cannot be rendered
    // through.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no main audio input or output";
        return false;
    }

    layout.inputBuses.getReference(0) = set(mainChannels);
    layout.outputBuses.getReference(0) = set(mainChannels);

    // JUCE's LV2 wrapper always reads every declared audio port, and its host leaves the ports of a
    // disabled bus unconnected, so a hosted LV2 keeps its sidechain enabled and is fed silence there.
    const auto* instance = dynamic_cast<juce::AudioPluginInstance*>(&processor);
    const bool isLv2 = instance != nullptr && instance->getPluginDescription().pluginFormatName == "LV2";

    // Input bus 1 is taken as the sidechain. A plug-in without it accepts only scChannels of 0.
    if (layout.inputBuses.size() > 1)
    {
        auto& sc = layout.inputBuses.getReference(1);
        if (scChannels > 0)
            sc = set(scChannels);
        else
            sc = isLv2 ? processor.getBus(true, 1)->getDefaultLayout() : juce::AudioChannelSet::disabled();
    }
    else if (scChannels > 0)
    {
        error = "the plug-in has no sidechain input";
        return false;
    }

    // The error names the requested main layout and whether a sidechain was asked for.
    if (!processor.setBusesLayout(layout))
    {
        error = "the plug-in does not accept a " + juce::String(mainChannels == 1 ? "mono" : "stereo") +
                " layout" + (scChannels > 0 ? " with a sidechain" : "");
        return false;
    }
    return true;
}

int hostBufferChannels(const juce::AudioProcessor& processor)
{
    // Each bus adds the larger of its current and default widths. For example, a stereo main input
    // plus a disabled stereo sidechain counts 2 + 2 = 4.
    auto count = [&](bool isInput) {
        int total = 0;
        for (int i = 0; i < processor.getBusCount(isInput); ++i)
            if (const auto* bus = processor.getBus(isInput, i))
                total += juce::jmax(bus->getNumberOfChannels(), bus->getDefaultLayout().size());
        return total;
    };
    // Inputs and outputs share the buffer's channels, so the wider side sets its size. With 4
    // inputs and 2 outputs, the result is 4.
    return juce::jmax(count(true), count(false));
}
