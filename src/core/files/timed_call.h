// timed_call: file-system calls that may never return (a stalled network or FUSE mount), run
// off the calling thread and waited for only so long.
#pragma once

#include <chrono>
#include <functional>

// How long the panes wait for one call on the file system before they give it up as "cannot
// be read"; the call itself goes on in the background until the system answers.
inline constexpr std::chrono::milliseconds kFileSystemTimeLimit{1000};

// Runs job on the file-system worker thread and waits at most limit for it. True when it
// ended in time. On false the job is still running, or will run, and may end at any time
// later: it must own (or share) whatever it touches. A worker stuck in a job is left to it
// and a fresh one takes the next job, so one stalled mount never holds up calls to others.
// The job must not throw.
bool CallWithin(std::chrono::milliseconds limit, std::function<void()> job);
