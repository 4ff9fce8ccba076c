// kelvo-editor-probe layout WIDTH HEIGHT
// kelvo-editor-probe first-preset
// kelvo-editor-probe settings SETTINGS_FILE
//
// What a test that drives the editor with X input inside a real host (the Standalone, a DAW) needs to
// know but cannot ask the host, which reports nothing. Each form prints one JSON object:
//  - layout: where an editor of WIDTH x HEIGHT pixels has the graph's plot (with its mapping, as
//    kelvo-editor-window reports it), the band panel's FREQUENCY, GAIN and Q knobs, the frequency and Q
//    value boxes and the preset box,
//    in the editor's own pixels. The editor's real layout code places them; nothing here repeats it.
//  - first-preset: the first preset the preset menu lists, as a keyboard reaches it (the first item of
//    the first category), with every parameter's plain value after the top bar has loaded it.
//  - settings: every parameter's plain value in the state the Standalone saved in its settings file
//    (property "filterState", the framework's MemoryBlock text encoding of the plug-in's state blob).
#include "GraphPlotDescription.h"
#include "gui/editor/PluginEditor.h"
#include "gui/model/PresetBrowserModel.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"
#include "presets/FactoryPresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::var point(juce::Component& editor, juce::Component& c, juce::Point<float> local)
{
    const auto p = editor.getLocalPoint(&c, local);
    return juce::Array<juce::var>{p.x, p.y};
}

juce::var centre(juce::Component& editor, juce::Component& c)
{
    return point(editor, c, c.getLocalBounds().getCentre().toFloat());
}

juce::var parameters(KelvoEQAudioProcessor& processor)
{
    auto* values = new juce::DynamicObject();
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            values->setProperty(ranged->getParameterID(), ranged->convertFrom0to1(ranged->getValue()));
    return juce::var(values);
}

int layout(int width, int height)
{
    KelvoEQAudioProcessor processor;
    KelvoEQAudioProcessorEditor editor(processor);
    // The editor's constrainer keeps its aspect ratio; a window manager that imposes its size does not.
    if (auto* limits = editor.getConstrainer())
        limits->setFixedAspectRatio(0.0);
    editor.setSize(width, height);
    if (editor.getWidth() != width || editor.getHeight() != height)
    {
        std::cerr << "the editor does not take " << width << " x " << height << std::endl;
        return 1;
    }

    auto* result = new juce::DynamicObject();
    auto& graph = editor.getGraph();
    result->setProperty("graph", describeGraphPlot(graph, [&](juce::Point<float> p) { return point(editor, graph, p); }));
    auto& panel = editor.getBandPanel();
    result->setProperty("freqKnob", centre(editor, panel.getKnob(0)));
    result->setProperty("gainKnob", centre(editor, panel.getKnob(1)));
    result->setProperty("qKnob", centre(editor, panel.getKnob(2)));
    result->setProperty("freqValueBox", centre(editor, panel.getValueBox(0)));
    result->setProperty("qValueBox", juce::Array<juce::var>{
        point(editor, panel.getValueBox(2), {0.0f, 0.0f}),
        point(editor, panel.getValueBox(2), panel.getValueBox(2).getLocalBounds().getBottomRight().toFloat())});
    result->setProperty("presetBox", centre(editor, editor.getTopBar().getPresetBox()));
    std::cout << juce::JSON::toString(juce::var(result), true) << std::endl;
    return 0;
}

int firstPreset()
{
    const FactoryPresetLibrary library;
    std::vector<FactoryPresetEntry> entries;
    for (int i = 0; i < library.size(); ++i)
        entries.push_back(library.entry(i));
    int firstId = 0;
    for (const auto& entry : PresetBrowserModel::buildMenu(entries, {}))
        if (entry.kind == PresetBrowserModel::Entry::Kind::subMenu && !entry.children.empty())
        {
            firstId = entry.children.front().id;
            break;
        }
    if (firstId < 1)
    {
        std::cerr << "the preset menu lists no factory preset" << std::endl;
        return 1;
    }

    KelvoEQAudioProcessor processor;
    KelvoEQAudioProcessorEditor editor(processor);
    editor.getTopBar().handlePresetChoice(firstId);
    auto* result = new juce::DynamicObject();
    result->setProperty("name", library.entry(firstId - 1).name);
    result->setProperty("parameters", parameters(processor));
    std::cout << juce::JSON::toString(juce::var(result), true) << std::endl;
    return 0;
}

int settings(const juce::File& file)
{
    const auto xml = juce::XmlDocument::parse(file);
    const auto* value = xml != nullptr ? xml->getChildByAttribute("name", "filterState") : nullptr;
    juce::MemoryBlock blob;
    if (value == nullptr || !blob.fromBase64Encoding(value->getStringAttribute("val")))
    {
        std::cerr << file.getFullPathName() << " holds no plug-in state" << std::endl;
        return 1;
    }
    KelvoEQAudioProcessor processor;
    if (!StateCodec::restore(processor.apvts, blob.getData(), (int)blob.getSize()))
    {
        std::cerr << file.getFullPathName() << " holds a damaged plug-in state" << std::endl;
        return 1;
    }
    auto* result = new juce::DynamicObject();
    result->setProperty("parameters", parameters(processor));
    std::cout << juce::JSON::toString(juce::var(result), true) << std::endl;
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::String form = argc > 1 ? argv[1] : "";
    if (form == "layout" && argc == 4)
        return layout(juce::String(argv[2]).getIntValue(), juce::String(argv[3]).getIntValue());
    if (form == "first-preset" && argc == 2)
        return firstPreset();
    if (form == "settings" && argc == 3)
        return settings(juce::File(juce::String::fromUTF8(argv[2])));
    std::cerr << "usage: kelvo-editor-probe layout WIDTH HEIGHT | first-preset | settings SETTINGS_FILE" << std::endl;
    return 2;
}
