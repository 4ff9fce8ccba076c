#pragma once

#include "MasteringRun.h"

/** What normalising one file did, in a few plain lines: the gain, the loudness and true peak before and
    after, whether the gain stopped at the ceiling and by how much the target was then missed, and the
    limiter's work. */
juce::String formatNormalisation(const RenderOptions& options, const MasteredFile& file);

/** The batch's summary table (one row per input, failures included), the album line and the notes. */
juce::String formatBatchText(const RenderOptions& options, const MasteringOutcome& outcome);

/** The same as JSON; levels that do not exist are null. */
juce::var batchJson(const RenderOptions& options, const MasteringOutcome& outcome);
juce::var normalisationJson(const RenderOptions& options, const MasteredFile& file);
