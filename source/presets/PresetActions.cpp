#include "presets/PresetActions.h"
#include "io/ExternalText.h"
#include "plugin/ParameterEdit.h"
#include "plugin/ParameterTables.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetJson.h"
#include "presets/PresetManager.h"

namespace
{
const std::pair<const char*, float> kResetGlobals[] = {
    {"inGain", 0.0f},   {"outGain", 0.0f}, {"autoGain", 0.0f}, {"chanMode", 0.0f},
    {"procMode", 0.0f}, {"osMode", 0.0f},  {"phaseFix", 0.0f}, {"phaseFixAmt", 0.5f},
    {"pfMode", 1.0f},   {"polFlip", 0.0f}, {"bypass", 0.0f},   {"anaSpeed", 0.5f}};

const std::pair<const char*, float> kResetBandValues[] = {{"on", 0.0f},   {"gain", 0.0f}, {"q", 0.707f},
                                                          {"solo", 0.0f}, {"dyn", 0.0f},  {"chan", 0.0f}};

juce::String quoted(const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}
} // namespace

juce::Result PresetActions::readPresetFile(const juce::File& file, juce::var& document)
{
    if (file == juce::File())
        return juce::Result::fail("No preset file was chosen.");
    if (file.isDirectory())
        return juce::Result::fail(quoted(file) + " is a folder, not a preset file.");
    if (!file.existsAsFile())
        return juce::Result::fail("The preset file " + quoted(file) + " does not exist.");

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return juce::Result::fail("The preset file " + quoted(file) + " could not be read.");

    const auto parsed = PresetJson::parse(ExternalText::decode(bytes.getData(), bytes.getSize()));
    const auto* root = parsed.getDynamicObject();
    if (root == nullptr)
        return juce::Result::fail(quoted(file) + " is not a preset: it does not hold a JSON object.");
    if (!root->getProperty("global").isObject() && !root->getProperty("bands").isArray())
        return juce::Result::fail(quoted(file) +
                                  " is not a preset: it has neither global settings nor bands.");

    document = parsed;
    return juce::Result::ok();
}

juce::Result PresetActions::loadDocument(const juce::var& document, const CurrentPreset::Identity& preset,
                                         const juce::String& undoName)
{
    if (!document.isObject())
        return juce::Result::fail("The preset is not a JSON object.");
    ParameterEdit edit(state, undoManager, undoName);
    presets.applyJSON(document);
    currentPreset.set(currentPreset.standingNow(preset), true);
    return juce::Result::ok();
}

juce::Result PresetActions::loadFile(const juce::File& file, const juce::String& undoName)
{
    juce::var document;
    const auto read = readPresetFile(file, document);
    if (read.failed())
        return read;
    return loadDocument(document, {file.getFileNameWithoutExtension(), -1, file}, undoName);
}

void PresetActions::resetToDefault()
{
    ParameterEdit edit(state, undoManager, "Reset to Default");
    for (const auto& [id, value] : kResetGlobals)
        edit.set(id, value);
    for (int band = 0; band < kNumBands; ++band)
        for (const auto& [key, value] : kResetBandValues)
            edit.set(KelvoEQAudioProcessor::bandID(band, key), value);
    currentPreset.set(currentPreset.standingNow({CurrentPreset::initName}), true);
}
