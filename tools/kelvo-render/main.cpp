#include "RenderOptions.h"
#include "EditorScreenshot.h"
#include "FileReport.h"
#include "RenderSettings.h"
#include "Renderer.h"
#include "io/ExternalText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr double kProgressMinSeconds = 10.0;

// A one-line bar redrawn in place; only when stderr is a terminal, so logs and pipes stay clean.
void drawProgress(double fraction)
{
    constexpr int width = 40;
    const int filled = (int)(fraction * width + 0.5);
    std::cerr << "\r[" << std::string((size_t)filled, '#') << std::string((size_t)(width - filled), '.') << "] "
              << (int)(fraction * 100.0 + 0.5) << "%" << std::flush;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // A juce::String made from malformed UTF-8 reads past its end, and no file could be opened by
        // such a name through one anyway.
        if (!ExternalText::isValidUtf8(argv[i], std::strlen(argv[i])))
        {
            std::cerr << "kelvo-render: error: argument " << i << " is not valid UTF-8" << std::endl;
            return 2;
        }
        args.add(juce::String::fromUTF8(argv[i]));
    }

    const auto parsed = parseRenderOptions(args);
    if (!parsed.options)
    {
        std::cerr << "kelvo-render: error: " << parsed.error << std::endl;
        return 2;
    }
    const auto& options = *parsed.options;
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    // Plug-in hosting and the processor's async updates need a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;

    if (options.listPresets)
    {
        std::cout << listFactoryPresets();
        return 0;
    }

    if (options.analyze)
    {
        FileReport report;
        juce::String error;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.input);
        if (!measureFile(file, report, error))
        {
            std::cerr << "kelvo-render: error: " << error << std::endl;
            return 1;
        }
        std::cout << (options.json ? formatReportJson(file.getFullPathName(), report)
                                   : formatReportText(file.getFileName(), report))
                  << std::endl;
        return 0;
    }

    if (options.screenshot.isNotEmpty() && options.input.isEmpty())
    {
        juce::String error;
        if (!drawScreenshot(options, error))
        {
            std::cerr << "kelvo-render: error: " << error << std::endl;
            return 1;
        }
        return 0;
    }

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) != 0;
    bool drew = false;
    double secondsHint = 0.0;
    std::function<void(double)> progress;
    if (showProgress)
        progress = [&](double fraction) {
            if (secondsHint >= kProgressMinSeconds || drew)
            {
                drawProgress(fraction);
                drew = true;
            }
        };

    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        if (std::unique_ptr<juce::AudioFormatReader> r{
                formats.createReaderFor(juce::File::getCurrentWorkingDirectory().getChildFile(options.input))})
            if (r->sampleRate > 0.0)
                secondsHint = (double)r->lengthInSamples / r->sampleRate;
    }

    RenderSummary summary;
    juce::String error;
    const bool ok = renderFile(options, summary, error, progress);
    if (drew)
        std::cerr << std::endl;

    if (!ok)
    {
        std::cerr << "kelvo-render: error: " << error << std::endl;
        return 1;
    }
    if (!options.report)
    {
        std::cout << formatSummary(options, summary) << std::endl;
        return 0;
    }

    FileReport report;
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);
    if (!measureFile(output, report, error))
    {
        std::cerr << "kelvo-render: error: " << error << std::endl;
        return 1;
    }
    if (options.json)
        std::cout << formatReportJson(output.getFullPathName(), report) << std::endl;
    else
        std::cout << formatSummary(options, summary) << "\n"
                  << formatReportText(output.getFileName(), report);
    return 0;
}
