#pragma once

#include "analysis/MixProblemDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The mix-problem findings of a whole programme, measured offline (for command-line tools).

    The zones are judged once, on the programme's long-term spectrum: the output analyser's smoothed
    spectrum, which the editor's detector reads, averaged in dB over the whole programme. A finding so
    describes the programme as a whole rather than its last moments, with the editor's own scale and
    thresholds. Stretches the detector would find too quiet to judge do not count, so silence around or
    inside a programme does not water its findings down. The phase and balance message comes from the
    correlation and the levels of the first two channels over the whole programme; a mono programme is
    in phase and balanced.
*/
namespace MixProblemReport
{
/** The detector's findings for the first two channels of `audio`. Without audio or a sample rate, or
    for a programme too short or too quiet to judge, no zone is judged. */
MixProblemDetector measure(const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace MixProblemReport
