#include "RenderOptions.h"
#include "EditorScreenshot.h"
#include "FileReport.h"
#include "Interruption.h"
#include "MasteringReport.h"
#include "ProgressBar.h"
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

int reportBatch(const RenderOptions& options, const MasteringOutcome& outcome)
{
    for (const auto& file : outcome.files)
        if (!file.ok())
            std::cerr << "kelvo-render: error: " << file.input.getFileName() << ": " << file.error << std::endl;
    if (options.json)
        std::cout << juce::JSON::toString(batchJson(options, outcome)) << std::endl;
    else
        std::cout << formatBatchText(options, outcome);
    return outcome.allOk() ? 0 : 1;
}

int reportNormalisedFile(const RenderOptions& options, const MasteredFile& file)
{
    if (!file.ok())
    {
        std::cerr << "kelvo-render: error: " << file.error << std::endl;
        return 1;
    }
    if (!options.report)
    {
        std::cout << formatSummary(options, file.render) << "\n" << formatNormalisation(options, file);
        return 0;
    }

    FileReport report;
    juce::String error;
    if (!measureFile(file.output, report, error))
    {
        std::cerr << "kelvo-render: error: " << error << std::endl;
        return 1;
    }
    if (options.json)
    {
        auto json = juce::JSON::parse(formatReportJson(file.output.getFullPathName(), report));
        if (auto* object = json.getDynamicObject())
            object->setProperty("normalization", normalisationJson(options, file));
        std::cout << juce::JSON::toString(json) << std::endl;
    }
    else
        std::cout << formatSummary(options, file.render) << "\n"
                  << formatNormalisation(options, file) << formatReportText(file.output.getFileName(), report);
    return 0;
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

    // From here on Ctrl-C stops the render between blocks, so its temporary files go with it.
    Interruption::install();

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) != 0;
    bool drew = false;
    double secondsHint = 0.0;
    std::function<void(double)> progress;
    if (showProgress)
        progress = [&](double fraction) {
            if (secondsHint >= kProgressMinSeconds || drew)
            {
                drawProgressBar(fraction);
                drew = true;
            }
        };

    if (options.outputDir.isEmpty())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        if (std::unique_ptr<juce::AudioFormatReader> r{
                formats.createReaderFor(juce::File::getCurrentWorkingDirectory().getChildFile(options.input))})
            if (r->sampleRate > 0.0)
                secondsHint = (double)r->lengthInSamples / r->sampleRate;
    }

    if (options.normalize || options.outputDir.isNotEmpty())
    {
        const bool batch = options.outputDir.isNotEmpty();
        std::function<void(double, int, int)> batchProgress;
        if (showProgress)
            batchProgress = [&](double fraction, int done, int total) {
                if (!batch)
                    progress(fraction);
                else
                {
                    drawProgressBar(fraction, "  " + std::to_string(done) + " of " + std::to_string(total) + " files");
                    drew = true;
                }
            };
        const auto outcome = runMastering(options, batchProgress);
        if (drew)
            std::cerr << std::endl;
        return batch ? reportBatch(options, outcome) : reportNormalisedFile(options, outcome.files.front());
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
