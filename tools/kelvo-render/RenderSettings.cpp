#include "RenderSettings.h"
#include "hosting/StateFile.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresetLibrary.h"
#include "presets/PresetManager.h"

namespace
{
juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool applyPreset(KelvoEQAudioProcessor& processor, const juce::String& nameOrFile, juce::String& error)
{
    PresetManager presets(processor.apvts);
    const FactoryPresetLibrary library;

    auto& current = processor.currentPreset;
    const int index = library.indexOf(nameOrFile);
    if (index >= 0)
    {
        if (!presets.applyJSON(library.document(index)))
            return false;
        current.set(current.standingNow({library.entry(index).name, index, {}}), false);
        return true;
    }

    // Not a factory name: a preset file, if one exists at that path.
    const auto file = resolve(nameOrFile);
    if (file.existsAsFile())
    {
        if (presets.loadFromFile(file))
        {
            current.set(current.standingNow({file.getFileNameWithoutExtension(), -1, file}), false);
            return true;
        }
        error = "preset file '" + file.getFullPathName() + "' is not a valid KELVO EQ preset";
        return false;
    }

    error = "unknown preset '" + nameOrFile + "'";
    const auto closest = library.closestNames(nameOrFile, 3);
    if (!closest.isEmpty())
        error << "; did you mean: \"" << closest.joinIntoString("\", \"") << "\"?";
    else
        error << " (see --list-presets)";
    return false;
}
} // namespace

bool buildRenderState(const RenderOptions& options, juce::MemoryBlock& blob, juce::String& error,
                      CurrentPreset::Identity* preset)
{
    juce::MemoryBlock state;
    if (options.stateFile.isNotEmpty() && !loadStateFile(resolve(options.stateFile), state, error))
        return false;

    if (options.preset.isEmpty())
    {
        blob = std::move(state);
        return true;
    }

    KelvoEQAudioProcessor processor;
    if (!state.isEmpty())
        processor.setStateInformation(state.getData(), (int)state.getSize());
    if (!applyPreset(processor, options.preset, error))
        return false;
    processor.getStateInformation(blob);
    if (preset != nullptr)
        *preset = processor.currentPreset.get();
    return true;
}

juce::String listFactoryPresets()
{
    const FactoryPresetLibrary library;
    juce::String text, category;
    for (int i = 0; i < library.size(); ++i)
    {
        const auto& entry = library.entry(i);
        if (entry.category != category)
        {
            category = entry.category;
            text << (text.isEmpty() ? "" : "\n") << category << ":\n";
        }
        text << "  " << entry.name << "\n";
    }
    return text;
}
