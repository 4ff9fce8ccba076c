#include "AudioFileGuard.h"

#include <array>

namespace
{
constexpr int kMaxChannels = 8;

struct ChunkHeader
{
    juce::String id;
    juce::int64 dataStart = 0;
    juce::int64 size = 0;
    juce::int64 end() const noexcept { return dataStart + size + (size & 1); } // chunks are word-aligned
};

class ChunkReader
{
public:
    ChunkReader(juce::InputStream& s, bool big) : stream(s), bigEndian(big) {}

    bool readHeader(juce::int64 at, juce::int64 limit, ChunkHeader& header)
    {
        if (at + 8 > limit || !stream.setPosition(at))
            return false;
        std::array<char, 4> id{};
        if (stream.read(id.data(), 4) != 4)
            return false;
        header.id = juce::String(id.data(), 4);
        header.size = (juce::int64)(juce::uint32)(bigEndian ? stream.readIntBigEndian() : stream.readInt());
        header.dataStart = at + 8;
        return true;
    }

    int readUint16At(juce::int64 at)
    {
        stream.setPosition(at);
        return (int)(juce::uint16)(bigEndian ? stream.readShortBigEndian() : stream.readShort());
    }

    juce::String readIdAt(juce::int64 at)
    {
        std::array<char, 4> id{};
        stream.setPosition(at);
        return stream.read(id.data(), 4) == 4 ? juce::String(id.data(), 4) : juce::String();
    }

private:
    juce::InputStream& stream;
    bool bigEndian;
};

bool fail(juce::String& error, const juce::File& file, const juce::String& why)
{
    error = "file '" + file.getFullPathName() + "' is damaged: " + why;
    return false;
}

bool checkListChunk(ChunkReader& reader, const ChunkHeader& list, const juce::File& file, juce::String& error)
{
    if (list.size < 4)
        return fail(error, file, "its LIST chunk is too short");

    const bool adtl = reader.readIdAt(list.dataStart) == "adtl";
    const auto listEnd = list.dataStart + list.size;
    ChunkHeader sub;
    for (auto at = list.dataStart + 4; at + 8 <= listEnd; at = sub.end())
    {
        if (!reader.readHeader(at, listEnd, sub))
            break;
        if (sub.end() > listEnd + 1) // the pad byte of the last sub-chunk may be the list's own
            return fail(error, file, "a '" + sub.id + "' entry runs past the end of its LIST chunk");
        // Label and note entries start with a 4-byte cue identifier, a labelled text with 20 bytes.
        const int minimum = !adtl ? 0 : (sub.id == "labl" || sub.id == "note") ? 4 : sub.id == "ltxt" ? 20 : 0;
        if (sub.size < minimum)
            return fail(error, file, "its '" + sub.id + "' entry is too short");
    }
    return true;
}
} // namespace

bool checkAudioFileStructure(const juce::File& file, juce::String& error)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "file '" + file.getFullPathName() + "' cannot be opened";
        return false;
    }

    const auto fileSize = stream.getTotalLength();
    std::array<char, 12> head{};
    if (fileSize < 12 || stream.read(head.data(), 12) != 12)
        return true; // too short for either container: the readers refuse it themselves

    const juce::String container(head.data(), 4), form(head.data() + 8, 4);
    const bool wav = (container == "RIFF" || container == "RF64" || container == "BW64") && form == "WAVE";
    const bool aiff = container == "FORM" && (form == "AIFF" || form == "AIFC");
    if (!wav && !aiff)
        return true;

    ChunkReader reader(stream, aiff);
    const juce::String soundData = wav ? "data" : "SSND";
    const juce::String header = wav ? "fmt " : "COMM";
    ChunkHeader chunk;
    for (juce::int64 at = 12; reader.readHeader(at, fileSize, chunk); at = chunk.end())
    {
        if (chunk.id == soundData)
        {
            if (chunk.end() > fileSize)
                break; // cut short, or an RF64 size kept elsewhere: nothing readable follows
            continue;
        }
        if (chunk.end() > fileSize + 1) // a missing final pad byte is common and harmless
            return fail(error, file, "its '" + chunk.id + "' chunk runs past the end of the file");

        if (chunk.id == header && chunk.size >= 4)
        {
            // WAV: format tag, then channels; AIFF: channels first.
            const int channels = reader.readUint16At(chunk.dataStart + (wav ? 2 : 0));
            if (channels < 1 || channels > kMaxChannels)
                return fail(error, file, "its header claims " + juce::String(channels) + " channels");
        }
        else if (wav && chunk.id == "LIST" && !checkListChunk(reader, chunk, file, error))
        {
            return false;
        }
    }
    return true;
}
