// Preset documents and preset files come from anywhere on disk. Applying one must not crash, text that is
// not a JSON object must change nothing, and the engine must keep producing finite audio afterwards.
#include "FuzzSupport.h"

#include "io/ExternalText.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetJson.h"
#include "presets/PresetManager.h"

namespace
{
PresetManager& manager()
{
    static auto* instance = new PresetManager(fuzzsupport::processor().apvts);
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzsupport;
    auto& p = processor();

    // The parsed document, as the editor's preset browser applies it.
    const auto text = ExternalText::decode(data, size);
    const auto document = PresetJson::parse(text);
    auto before = savedState(p);
    const bool applied = manager().applyJSON(document);
    // (An array is an object to juce::var, but not a document.)
    check(applied == (document.getDynamicObject() != nullptr),
          "applyJSON disagreed with the document's kind");
    if (!applied)
        check(savedState(p) == before, "a rejected preset document changed the settings");

    // The same bytes as a preset file.
    const auto file = writeTemporaryFile(data, size, ".json");
    before = savedState(p);
    if (!manager().loadFromFile(file))
        check(savedState(p) == before, "a rejected preset file changed the settings");

    processOneBlock(p);
    return 0;
}
