// The whole editor at its default size in the states editing leaves it in: a band selected, a dynamic
// band selected, a multi-selection and a rubber band being drawn, compared with reference pictures.
#include <gtest/gtest.h>

#include "EditorInputSupport.h"

using namespace editortest;

namespace
{
// Builds the settings every picture starts from: bands 3, 8, 12, 15 and 16 are switched on with
// their own frequencies, gains and types, and band 12 is the only dynamic one.
juce::StringPairArray shapedBands()
{
    juce::StringPairArray values;
    const std::pair<const char*, const char*> shape[]{
        {"b3_on", "1"},      {"b3_freq", "180"},   {"b3_gain", "-5"},     {"b3_q", "1.4"},
        {"b8_on", "1"},      {"b8_type", "2"},     {"b8_freq", "6000"},   {"b8_gain", "4"},
        {"b12_on", "1"},     {"b12_freq", "2500"}, {"b12_gain", "3"},     {"b12_dyn", "1"},
        {"b12_dthr", "-30"}, {"b12_drat", "4"},    {"b15_on", "1"},       {"b15_type", "5"},
        {"b15_freq", "900"}, {"b16_on", "1"},      {"b16_freq", "12000"}, {"b16_gain", "-8"}};
    for (const auto& [id, value] : shape)
        values.set(id, value);
    return values;
}

// Finds where a band's node is drawn. x comes from the band's frequency parameter through the
// graph's mapping, y from nodeLevel, so the point also holds for types whose node does not sit at
// the gain value.
juce::Point<float> nodeOf(EQGraphComponent& graph, KelvoEQAudioProcessor& processor, int band)
{
    const auto& mapping = graph.getInteraction().getMapping();
    return {mapping.xForFrequency(
                processor.apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(band, "freq"))->load()),
            mapping.yForLevel(graph.nodeLevel(band))};
}
} // namespace

TEST(EditingRender, SelectionStatesMatchTheReferencePictures)
{
    const struct
    {
        const char* name;
        // Brings the editor into the state that its picture shows, by sending mouse input to the
        // graph.
        std::function<void(KelvoEQAudioProcessorEditor&, KelvoEQAudioProcessor&)> act;
    } states[]{
        {"editing-band-selected.png", [](auto& editor, auto& processor)
         { click(editor.getGraph(), nodeOf(editor.getGraph(), processor, 3)); }},
        {"editing-dynamic-selected.png", [](auto& editor, auto& processor)
         { click(editor.getGraph(), nodeOf(editor.getGraph(), processor, 12)); }},
        {"editing-multi-selection.png",
         [](auto& editor, auto& processor)
         {
             auto& graph = editor.getGraph();
             click(graph, nodeOf(graph, processor, 3));
             // Shift-clicks add bands 8 and 16 to the selection that band 3 started.
             click(graph, nodeOf(graph, processor, 8), juce::ModifierKeys::shiftModifier);
             click(graph, nodeOf(graph, processor, 16), juce::ModifierKeys::shiftModifier);
         }},
        {"editing-lasso.png",
         [](auto& editor, auto&)
         {
             // Pressed on empty space and dragged, not yet released.
             auto& graph = editor.getGraph();
             // The drag gets no mouseUp, so the rubber band is still drawn when the snapshot is
             // taken.
             const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
             const juce::Point<float> from(300.0f, 60.0f), to(720.0f, 300.0f);
             graph.mouseDown(mouseEvent(graph, from, mods));
             graph.mouseDrag(mouseEvent(graph, to, mods, 1, from));
         }},
    };

    for (const auto& state : states)
    {
        // Each state gets a new processor and a new editor, so no selection or undo step carries
        // over from the previous picture.
        auto processor = makeProcessor(shapedBands());
        KelvoEQAudioProcessorEditor editor(*processor);
        // The reference pictures are at the default size of 1400 × 820.
        editor.setSize(1400, 820);
        state.act(editor, *processor);
        deliverPendingMessages(); // the band panel follows the graph's selection
        expectMatchesReference(snapshot(editor), state.name);
    }
}
