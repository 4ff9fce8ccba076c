#include "EditorScreenshot.h"
#include "RenderSettings.h"
#include "hosting/StateFile.h"
#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "io/AtomicFileWriter.h"

namespace
{
constexpr double kDrawRate = 48000.0;
constexpr int kDrawBlock = 512;
} // namespace

std::unique_ptr<EditorScreenshot> EditorScreenshot::open(juce::AudioProcessor& processor, int width, int height,
                                                         const CurrentPreset::Identity& preset, juce::String& error)
{
    auto* linked = dynamic_cast<KelvoEQAudioProcessor*>(&processor);
    if (linked == nullptr)
    {
        error = "a screenshot needs the editor built into this tool";
        return nullptr;
    }
    // With its dot where an option such as --phase-fix changed the preset.
    linked->currentPreset.set(preset, false);
    std::unique_ptr<EditorScreenshot> shot(new EditorScreenshot(processor));
    shot->editor.reset(processor.createEditorIfNeeded());
    if (shot->editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return nullptr;
    }
    shot->editor->setSize(width, height);
    return shot;
}

EditorScreenshot::~EditorScreenshot()
{
    editor.reset();
}

void EditorScreenshot::showMasterCheck()
{
    static_cast<KelvoEQAudioProcessorEditor&>(*editor).showMasterCheck(true);
}

void EditorScreenshot::audioProcessed(int samples, double sampleRate)
{
    if (samples <= 0 || !(sampleRate > 0.0))
        return;
    auto& kelvoEditor = static_cast<KelvoEQAudioProcessorEditor&>(*editor);
    audioMs += 1000.0 * samples / sampleRate;
    auto step = [this](double& last, double period, auto&& tick) {
        while (audioMs - last >= period)
        {
            last += period;
            tick();
        }
    };
    step(meterMs, MeterPanel::timerPeriodMs, [&] { kelvoEditor.getMeterPanel().timerCallback(); });
    step(problemMs, 6 * 16.0, [&] { kelvoEditor.getGraph().analyseProblems(); });
    step(cardMs, MasterCheckPanel::timerPeriodMs, [&] { kelvoEditor.getMasterCheck().timerCallback(); });
}

juce::Image EditorScreenshot::draw()
{
    auto& kelvo = static_cast<KelvoEQAudioProcessor&>(processor);
    // The detector and the card show the state at this moment, not that of their last period.
    auto& kelvoEditor = static_cast<KelvoEQAudioProcessorEditor&>(*editor);
    kelvoEditor.getGraph().analyseProblems();
    kelvoEditor.getMasterCheck().timerCallback();
    kelvo.instanceBus.publishSnapshot();
    kelvo.instanceBus.scanOthers();
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
}

bool EditorScreenshot::write(const juce::File& png, juce::String& error)
{
    if (png.isDirectory())
    {
        error = "screenshot '" + png.getFullPathName() + "' is a folder";
        return false;
    }
    if (!png.getParentDirectory().isDirectory())
    {
        error = "screenshot folder '" + png.getParentDirectory().getFullPathName() + "' does not exist";
        return false;
    }
    const auto image = draw();
    const bool written = AtomicFileWriter::replace(png, [&image](juce::OutputStream& out) {
        juce::PNGImageFormat format;
        return format.writeImageToStream(image, out);
    });
    if (!written)
        error = "writing the screenshot '" + png.getFullPathName() + "' failed";
    return written;
}

bool drawScreenshot(const RenderOptions& options, juce::String& error)
{
    juce::MemoryBlock state;
    CurrentPreset::Identity preset;
    if (!buildRenderState(options, state, error, &preset))
        return false;
    mergeParameterOverrides(state, parameterOverrides(options));

    KelvoEQAudioProcessor processor;
    if (!state.isEmpty())
        processor.setStateInformation(state.getData(), (int)state.getSize());
    processor.setRateAndBufferSizeDetails(kDrawRate, kDrawBlock);
    // Preparing builds the engine on the final settings, so the curves show them without a glide.
    processor.prepareToPlay(kDrawRate, kDrawBlock);

    auto shot =
        EditorScreenshot::open(processor, options.screenshotWidth, options.screenshotHeight, preset, error);
    if (shot == nullptr)
        return false;
    if (options.masterCheck)
        shot->showMasterCheck();
    const bool ok = shot->write(juce::File::getCurrentWorkingDirectory().getChildFile(options.screenshot), error);
    shot.reset();
    processor.releaseResources();
    return ok;
}
