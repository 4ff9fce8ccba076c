#pragma once

#include <juce_core/juce_core.h>

/**
    Structural checks on a WAV (RIFF, RF64, BW64) or AIFF file before JUCE's readers see it.

    JUCE 7's WAV reader trusts the sizes inside metadata chunks: a list chunk that claims more bytes
    than the file holds makes it loop for ever, and a header with thousands of channels builds an
    invalid channel layout. A render tool must answer any file, so every chunk but the sound data
    must lie inside the file, list sub-chunks inside their list, and the header must claim 1 to 8
    channels. The sound data may be cut short (a recording that was interrupted): the readers
    handle that. Other formats pass unchecked.

    Returns false with a one-line reason when the file is damaged.
*/
bool checkAudioFileStructure(const juce::File& file, juce::String& error);
