// waited_read: reading a file on a thread of its own, so that the thread that asked can be
// kept alive (its window painted and closable) while a read stalls.
#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>

// How a read that has not ended at once is waited for: called on the reading thread with a
// test of whether the read has ended, it returns once that test is true. Nothing set: a
// plain wait.
using TReadWaiter = std::function<void(const std::function<bool()>& ended)>;
void SetReadWaiter(TReadWaiter waiter);

// read(fd, buffer, size), made on the reader thread; the caller waits (through the waiter
// when the read takes longer than a moment) until it has ended, and gets its result with
// errno as read left it. The buffer is never touched after the call returns. Bytes that can
// be read without waiting (RWF_NOWAIT: in the page cache already) are read on the calling
// thread instead, as many as are there.
ssize_t WaitedRead(int fd, void* buffer, std::size_t size);
