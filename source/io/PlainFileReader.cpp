#include "io/PlainFileReader.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD || JUCE_ANDROID || JUCE_IOS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define KELVO_POSIX_FILES 1
#else
 #define KELVO_POSIX_FILES 0
#endif

namespace PlainFileReader
{
#if KELVO_POSIX_FILES
namespace
{
juce::int64 modifiedMillis(const struct stat& info) noexcept
{
   #if JUCE_MAC || JUCE_IOS
    const auto& t = info.st_mtimespec;
   #else
    const auto& t = info.st_mtim;
   #endif
    return (juce::int64)t.tv_sec * 1000 + (juce::int64)t.tv_nsec / 1000000;
}

// Closes the descriptor on every return path.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::optional<EntryInfo> inspect(const juce::File& entry)
{
    struct stat info;
    if (::lstat(entry.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return EntryInfo{S_ISREG(info.st_mode), (juce::int64)info.st_size, modifiedMillis(info)};
}

std::optional<juce::MemoryBlock> read(const juce::File& file, size_t maxBytes)
{
    // O_NOFOLLOW refuses a link swapped in after inspect(); O_NONBLOCK keeps a pipe from blocking the
    // open, and fstat then refuses it along with anything else that is not a regular file.
    const Descriptor d{::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (d.fd < 0)
        return std::nullopt;

    struct stat info;
    if (::fstat(d.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || (size_t)info.st_size > maxBytes)
        return std::nullopt;

    // The file may grow while it is read: one byte more than the bound tells.
    juce::MemoryBlock data(maxBytes + 1);
    size_t filled = 0;
    while (filled < data.getSize())
    {
        const auto n = ::read(d.fd, static_cast<char*>(data.getData()) + filled, data.getSize() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += (size_t)n;
    }
    if (filled > maxBytes)
        return std::nullopt;
    data.setSize(filled);
    return data;
}
#else
std::optional<EntryInfo> inspect(const juce::File& entry)
{
    if (!entry.exists())
        return std::nullopt;
    return EntryInfo{entry.existsAsFile() && !entry.isSymbolicLink(), entry.getSize(),
                     entry.getLastModificationTime().toMilliseconds()};
}

std::optional<juce::MemoryBlock> read(const juce::File& file, size_t maxBytes)
{
    const auto info = inspect(file);
    if (!info || !info->isRegularFile || info->sizeBytes < 0 || (size_t)info->sizeBytes > maxBytes)
        return std::nullopt;

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return std::nullopt;
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock(data, (juce::pointer_sized_int)maxBytes + 1);
    if (data.getSize() > maxBytes)
        return std::nullopt;
    return data;
}
#endif
} // namespace PlainFileReader
