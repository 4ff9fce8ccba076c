#include "io/AtomicFileWriter.h"

namespace AtomicFileWriter
{
bool replace(const juce::File& target, const Writer& writer)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;

    // Deletes the temporary file on every early return.
    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !writer(stream))
            return false;

        // flush() also syncs to disk, so a rename after a crash cannot expose an empty file.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceWithText(const juce::File& target, const juce::String& text, const char* lineFeed)
{
    return replace(target, [&](juce::OutputStream& stream)
                   { return stream.writeText(text, false, false, lineFeed); });
}
} // namespace AtomicFileWriter
