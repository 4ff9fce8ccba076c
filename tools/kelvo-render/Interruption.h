#pragma once

/** Ctrl-C and termination requests, turned into a flag the render loops poll, so an interrupted run
    stops between blocks and its temporary files are removed on the way out instead of left behind. */
namespace Interruption
{
/** Installs the handlers for SIGINT, SIGTERM and SIGHUP. */
void install();

bool requested() noexcept;
} // namespace Interruption
