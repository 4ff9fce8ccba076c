#pragma once

#include "Mastering.h"

#include <vector>

/** The album as a whole, when --album gave every file one gain. */
struct AlbumSummary
{
    bool active = false;
    float renderedLufs = -120.0f; // all files gated as one programme, after the EQ
    float outputLufs = -120.0f;
    double gainDb = 0.0;
    bool stoppedAtCeiling = false;
    int files = 0;
};

/** Everything one command line produced, in the order of its inputs. */
struct MasteringOutcome
{
    std::vector<MasteredFile> files;
    AlbumSummary album;
    bool allOk() const;
};

/**
    Renders one INPUT to OUTPUT with --normalize, or every INPUT into --output-dir, with the same
    settings: up to --jobs files at once (one at a time, on this thread, for a built plug-in, whose
    hosting expects the message thread), each through MasteringJob. With --album every file first
    renders, then one gain from their gating blocks merged goes to all of them. A file that fails is
    reported and skipped; the others still go through.
*/
MasteringOutcome runMastering(const RenderOptions& options, const std::function<void(double, int, int)>& progress);

/** The number of files rendered at once for these options. */
int jobCount(const RenderOptions& options, int numFiles);
