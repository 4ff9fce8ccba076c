#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points HOME (and with it the user's application-data folder) at a folder of the test's own while it
    exists, so a processor constructed meanwhile keeps its instance bus away from the real user's. */
class ScopedHome
{
public:
    explicit ScopedHome(const juce::File& home)
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            ::setenv("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    juce::String previous;
};
