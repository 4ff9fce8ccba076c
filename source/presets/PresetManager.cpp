#include "presets/PresetManager.h"
#include "io/AtomicFileWriter.h"
#include "presets/PresetJson.h"
#include "io/ExternalText.h"
#include "plugin/ParameterTables.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// Band keys a document may set, in the order they are applied ("on" is handled first, on its own).
const std::array<const char*, 12> kAppliedBandKeys{"type", "freq", "gain", "q",    "slope", "dyn",
                                                   "dthr", "drat", "datk", "drel", "chan",  "extsc"};

// Band parameters a document does not mention still lose these, so an unlisted band is silent.
const std::array<const char*, 4> kClearedBandKeys{"on", "gain", "solo", "dyn"};

bool isPresent(const juce::DynamicObject& object, const juce::Identifier& key)
{
    return !object.getProperty(key).isVoid();
}

double readNumber(const juce::var& value)
{
    return static_cast<double>(value);
}

// The var's own int conversion, except that large doubles and 64-bit integers saturate instead of
// overflowing the cast.
int readInteger(const juce::var& value)
{
    if (value.isDouble() || value.isInt64())
    {
        const double number = std::trunc(static_cast<double>(value));
        if (std::isnan(number))
            return 0;
        return (int)juce::jlimit((double)std::numeric_limits<int>::min(),
                                 (double)std::numeric_limits<int>::max(), number);
    }
    return static_cast<int>(value);
}

juce::var flag(float value)
{
    return value > 0.5f ? 1 : 0;
}
} // namespace

void PresetManager::setParameter(const juce::String& id, double value)
{
    auto* parameter = parameters.getParameter(id);
    if (parameter == nullptr || std::isnan(value))
        return;

    const float normalised = parameter->convertTo0to1((float)value);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(normalised);
    parameter->endChangeGesture();
}

float PresetManager::getParameter(const juce::String& id) const
{
    if (auto* parameter = parameters.getParameter(id))
        return parameter->convertFrom0to1(parameter->getValue());
    return 0.0f;
}

bool PresetManager::applyJSON(const juce::var& document)
{
    const auto* root = document.getDynamicObject();
    if (root == nullptr)
        return false;

    for (int band = 0; band < kNumBands; ++band)
        for (auto* key : kClearedBandKeys)
            setParameter(KelvoEQAudioProcessor::bandID(band, key), 0.0);

    if (const auto* global = root->getProperty("global").getDynamicObject())
    {
        // Trims, gain matching and the channel mode belong to every preset: missing means default.
        for (auto* id : {"inGain", "outGain"})
            setParameter(id, isPresent(*global, id) ? readNumber(global->getProperty(id)) : 0.0);
        for (auto* id : {"autoGain", "chanMode"})
            setParameter(id, isPresent(*global, id) ? readInteger(global->getProperty(id)) : 0);

        // Phase correction is a setting of the session more than of the curve: only a preset that names it
        // changes it.
        if (isPresent(*global, "phaseFix"))
            setParameter("phaseFix", readInteger(global->getProperty("phaseFix")));
        if (isPresent(*global, "phaseFixAmt"))
            setParameter("phaseFixAmt", readNumber(global->getProperty("phaseFixAmt")));
        for (auto* id : {"pfMode", "polFlip"})
            if (isPresent(*global, id))
                setParameter(id, readInteger(global->getProperty(id)));
    }

    if (const auto* bands = root->getProperty("bands").getArray())
    {
        for (const auto& element : *bands)
        {
            const auto* band = element.getDynamicObject();
            if (band == nullptr)
                continue;

            const int index = isPresent(*band, "i") ? readInteger(band->getProperty("i")) : 0;
            if (index < 0 || index >= kNumBands)
                continue;

            setParameter(KelvoEQAudioProcessor::bandID(index, "on"),
                         isPresent(*band, "on") ? readNumber(band->getProperty("on")) : 1.0);

            for (auto* key : kAppliedBandKeys)
                if (isPresent(*band, key))
                    setParameter(KelvoEQAudioProcessor::bandID(index, key),
                                 readNumber(band->getProperty(key)));
        }
    }
    return true;
}

juce::var PresetManager::captureCurrent(const juce::String& name) const
{
    auto* global = new juce::DynamicObject();
    global->setProperty("inGain", (double)getParameter("inGain"));
    global->setProperty("outGain", (double)getParameter("outGain"));
    global->setProperty("autoGain", flag(getParameter("autoGain")));
    global->setProperty("chanMode", (int)getParameter("chanMode"));
    global->setProperty("phaseFix", flag(getParameter("phaseFix")));
    global->setProperty("phaseFixAmt", (double)getParameter("phaseFixAmt"));
    global->setProperty("pfMode", (int)getParameter("pfMode"));
    global->setProperty("polFlip", (int)getParameter("polFlip"));

    juce::Array<juce::var> bands;
    for (int index = 0; index < kNumBands; ++index)
    {
        const auto value = [index, this](const char* key)
        { return getParameter(KelvoEQAudioProcessor::bandID(index, key)); };
        if (value("on") <= 0.5f)
            continue;

        auto* band = new juce::DynamicObject();
        band->setProperty("i", index);
        band->setProperty("on", 1);
        band->setProperty("type", (int)value("type"));
        band->setProperty("freq", (double)value("freq"));
        band->setProperty("gain", (double)value("gain"));
        band->setProperty("q", (double)value("q"));
        band->setProperty("slope", (int)value("slope"));
        if (value("dyn") > 0.5f)
        {
            band->setProperty("dyn", 1);
            for (auto* key : {"dthr", "drat", "datk", "drel"})
                band->setProperty(key, (double)value(key));
        }
        if ((int)value("chan") != 0)
            band->setProperty("chan", (int)value("chan"));
        if (value("extsc") > 0.5f)
            band->setProperty("extsc", 1);
        bands.add(juce::var(band));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty("name", name);
    root->setProperty("global", juce::var(global));
    root->setProperty("bands", bands);
    return juce::var(root);
}

bool PresetManager::saveToFile(const juce::File& file, const juce::String& name) const
{
    return AtomicFileWriter::replaceWithText(file, juce::JSON::toString(captureCurrent(name), false), "\r\n");
}

bool PresetManager::loadFromFile(const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return false;
    return applyJSON(PresetJson::parse(ExternalText::decode(bytes.getData(), bytes.getSize())));
}

juce::Array<juce::var> PresetManager::factoryResourceData(juce::StringArray& names)
{
    return FactoryPresetLibrary::loadDocuments(names);
}
