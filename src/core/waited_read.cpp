// The reader thread: one read at a time, handed over and waited for, unless it can be made at
// once.
#include "waited_read.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A read that is still under way when the waiter is called stays so for at least this long:
// most reads end well within it, and then no event is handled in the middle of a load.
constexpr std::chrono::milliseconds kPatience{100};

struct TReader {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  // the thread runs
    bool pending = false;  // a read waits for the thread
    bool ended = false;    // the read has ended; result and error hold its outcome
    int fd = -1;
    void* buffer = nullptr;
    std::size_t size = 0;
    ssize_t result = 0;
    int error = 0;
    TReadWaiter waiter;
};

// Lives as long as the process: the thread may sit in a read that never ends when the
// program ends.
TReader* g_reader = new TReader;

void Serve(TReader* reader)
{
    std::unique_lock lock(reader->mutex);
    for (;;) {
        reader->changed.wait(lock, [&] { return reader->pending; });
        reader->pending = false;
        const int fd = reader->fd;
        void* const buffer = reader->buffer;
        const std::size_t size = reader->size;
        lock.unlock();
        const ssize_t got = ::read(fd, buffer, size);
        const int error = errno;
        lock.lock();
        reader->result = got;
        reader->error = error;
        reader->ended = true;
        reader->changed.notify_all();
    }
}

// A child made by fork has no reader thread: it starts afresh.
void ForgetReaderInChild()
{
    g_reader = new TReader;
}

}  // namespace

void SetReadWaiter(TReadWaiter waiter)
{
    const std::lock_guard lock(g_reader->mutex);
    g_reader->waiter = std::move(waiter);
}

ssize_t WaitedRead(int fd, void* buffer, std::size_t size)
{
#ifdef RWF_NOWAIT
    // What the page cache holds already is read here, with no hand-over and with the bytes
    // left in this thread's cache for the scan that follows (a cached 100 MB file loads 4 %
    // sooner). A read that would wait for the disk, a file system that cannot promise not to
    // wait, the end of the file and any error go to the thread, whose read gives the outcome.
    {
        iovec part{buffer, size};
        const int saved = errno;
        const ssize_t got = ::preadv2(fd, &part, 1, -1, RWF_NOWAIT);
        if (got > 0)
            return got;
        errno = saved;
    }
#endif
    static const int registered = ::pthread_atfork(nullptr, nullptr, ForgetReaderInChild);
    (void)registered;
    TReader* reader = g_reader;
    std::unique_lock lock(reader->mutex);
    if (!reader->started) {
        std::thread([reader] { Serve(reader); }).detach();
        reader->started = true;
    }
    reader->fd = fd;
    reader->buffer = buffer;
    reader->size = size;
    reader->ended = false;
    reader->pending = true;
    reader->changed.notify_all();
    if (!reader->changed.wait_for(lock, kPatience, [&] { return reader->ended; })) {
        const TReadWaiter waiter = reader->waiter;
        if (waiter) {
            lock.unlock();
            waiter([reader] {
                const std::lock_guard check(reader->mutex);
                return reader->ended;
            });
            lock.lock();
        }
        reader->changed.wait(lock, [&] { return reader->ended; });
    }
    errno = reader->error;
    return reader->result;
}
