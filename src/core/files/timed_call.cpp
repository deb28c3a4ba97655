// The file-system worker: one thread that runs jobs in turn, replaced when a job outlasts
// its caller's patience.
#include "files/timed_call.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

namespace {

struct TJob {
    std::function<void()> work;
    bool done = false;
};

// The queue of one worker thread. The thread holds it by a shared pointer, so a worker that
// has been left to a stuck job still has its queue when the job ends; it then finds itself
// abandoned and ends.
struct TWorker {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<TJob>> jobs;
    bool abandoned = false;
};

void Serve(const std::shared_ptr<TWorker>& worker)
{
    std::unique_lock lock(worker->mutex);
    for (;;) {
        worker->changed.wait(lock, [&] { return worker->abandoned || !worker->jobs.empty(); });
        if (worker->jobs.empty())
            return;
        std::shared_ptr<TJob> job = worker->jobs.front();
        worker->jobs.pop_front();
        lock.unlock();
        job->work();
        lock.lock();
        job->done = true;
        worker->changed.notify_all();
    }
}

std::mutex g_currentMutex;
std::shared_ptr<TWorker> g_current;  // the worker that takes new jobs

// A child made by fork has no worker thread, only the memory of one (and perhaps a lock
// that another thread held): it starts afresh, leaving the parent's worker alone.
void ForgetWorkerInChild()
{
    new (&g_currentMutex) std::mutex;
    new (&g_current) std::shared_ptr<TWorker>;
}

std::shared_ptr<TWorker> CurrentWorker()
{
    static const int registered = ::pthread_atfork(nullptr, nullptr, ForgetWorkerInChild);
    (void)registered;
    const std::lock_guard lock(g_currentMutex);
    if (!g_current) {
        g_current = std::make_shared<TWorker>();
        std::thread([worker = g_current] { Serve(worker); }).detach();
    }
    return g_current;
}

void Abandon(const std::shared_ptr<TWorker>& worker)
{
    {
        const std::lock_guard lock(g_currentMutex);
        if (g_current == worker)
            g_current.reset();
    }
    // Jobs queued behind the stuck one would wait for it: they are handed to no one, and
    // their callers time out as this one did.
    const std::lock_guard lock(worker->mutex);
    worker->abandoned = true;
    worker->changed.notify_all();
}

}  // namespace

bool CallWithin(std::chrono::milliseconds limit, std::function<void()> job)
{
    auto entry = std::make_shared<TJob>();
    entry->work = std::move(job);
    const std::shared_ptr<TWorker> worker = CurrentWorker();
    std::unique_lock lock(worker->mutex);
    worker->jobs.push_back(entry);
    worker->changed.notify_all();
    if (worker->changed.wait_for(lock, limit, [&] { return entry->done; }))
        return true;
    lock.unlock();
    Abandon(worker);
    return false;
}
