#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

KelvoEQAudioProcessorEditor::KelvoEQAudioProcessorEditor(KelvoEQAudioProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p)
{
    processor.editorOpen = true;
    setSize(defaultWidth, defaultHeight);
}

KelvoEQAudioProcessorEditor::~KelvoEQAudioProcessorEditor()
{
    processor.editorOpen = false;
}

void KelvoEQAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff14161a));
}
