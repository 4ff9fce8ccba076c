// The render tool's --state file: a saved state blob or plain parameter XML. Reading must not crash, a
// refusal must say why, and whatever is accepted must be a blob the processor itself accepts.
#include "FuzzSupport.h"

#include "hosting/StateFile.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzsupport;
    auto& p = processor();

    const auto file = writeTemporaryFile(data, size, ".xml");
    juce::MemoryBlock blob;
    juce::String error;
    if (!loadStateFile(file, blob, error))
    {
        check(error.isNotEmpty(), "a refused state file gave no reason");
        return 0;
    }

    check(StateCodec::restore(p.apvts, blob.getData(), (int)blob.getSize()),
          "the processor refused a state file the render tool accepted");
    processOneBlock(p);
    return 0;
}
