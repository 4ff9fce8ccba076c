#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace
{
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onSignal(int)
{
    interrupted.store(true);
}
} // namespace

namespace Interruption
{
void install()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onSignal);
}

bool requested() noexcept
{
    return interrupted.load();
}
} // namespace Interruption
