// The render tool's command line. The input is the argument list with arguments separated by NUL bytes.
// Parsing must not crash, must either give options or say why not, and must never let an out-of-range
// block size or bit depth through to the renderer.
#include "FuzzSupport.h"

#include "RenderOptions.h"
#include "io/ExternalText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::check;

    juce::StringArray args;
    const auto* begin = (const char*)data;
    const auto* end = begin + size;
    for (const auto* start = begin; start <= end;)
    {
        const auto* stop = start;
        while (stop < end && *stop != '\0')
            ++stop;
        // The tool refuses an argument that is not UTF-8 before parsing anything.
        if (!ExternalText::isValidUtf8(start, (size_t)(stop - start)))
            return 0;
        args.add(juce::String::fromUTF8(start, (int)(stop - start)));
        start = stop + 1;
    }

    const auto result = parseRenderOptions(args);
    check(result.options.has_value() == result.error.isEmpty(),
          "a parse gave both or neither of options and error");
    if (!result.options)
        return 0;

    const auto& o = *result.options;
    check(o.blockSize >= RenderOptions::minBlock && o.blockSize <= RenderOptions::maxBlock,
          "block size out of range");
    check(o.bitDepth == 0 || o.bitDepth == 16 || o.bitDepth == 24 || o.bitDepth == 32,
          "bit depth out of range");
    check(o.ceilingDbtp <= RenderOptions::maxCeilingDbtp && o.ceilingDbtp >= RenderOptions::minCeilingDbtp,
          "ceiling out of range");
    check(!o.normalize || (o.targetLufs >= RenderOptions::minTargetLufs && o.targetLufs <= RenderOptions::maxTargetLufs),
          "loudness target out of range");
    if (!o.help && !o.listPresets)
    {
        check(!o.album || (o.normalize && o.outputDir.isNotEmpty()), "--album without --normalize and --output-dir");
        check(o.jobs >= 0 && o.jobs <= RenderOptions::maxJobs, "job count out of range");
        check(o.outputDir.isEmpty() || !o.inputs.isEmpty(), "a batch without inputs");
    }
    if (!o.help && !o.listPresets && o.analyze)
        check(o.output.isEmpty(), "--analyze accepted an output file");
    return 0;
}
