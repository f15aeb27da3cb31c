/*
 * Collects numbered events into a 32-bit mask and lets threads block until a chosen bit is set.
 * Each wait first rereads the buffer file through ensure_listener, while a listener thread adds
 * what arrives on the socket. Both sources set bits under mutex_ and wake the waiters through
 * changed_. Nothing here clears a bit, so an event seen once also satisfies later waits.
 */
#include "disk_admin/device/loader_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "common/thread.h"
#include "common/util/fd_io.h"
#include "platform/path_root.h"

uint32_t loader_event_bit(const unsigned char* bytes) noexcept {
    uint32_t number;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for a
    // 32-bit word.
    std::memcpy(&number, bytes, sizeof(number));
    // The mask keeps the shift below 32, where it is defined: number 35 gives 35 & 31 = 3, so the
    // result is 8.
    return uint32_t{1} << (number & 31);
}

uint32_t loader_event_buffer_mask(const unsigned char* bytes, size_t size) noexcept {
    uint32_t mask = 0;
    // Testing the end of record i drops a partial tail: of 20 bytes, two records count and the
    // last 4 bytes are ignored.
    for (size_t i = 0; i < kLoaderEventBufferRecords && (i + 1) * kLoaderEventRecordSize <= size;
         ++i) {
        mask |= loader_event_bit(bytes + i * kLoaderEventRecordSize);
    }
    return mask;
}

uint32_t loader_event_message_bit(const std::string& message) noexcept {
    if (message.size() != kLoaderEventRecordSize) {
        return 0;
    }
    return loader_event_bit(reinterpret_cast<const unsigned char*>(message.data()));
}

loader_event_channel::~loader_event_channel() {
    bool running;
    pthread_mutex_lock(&mutex_);
    running = listener_running_;
    pthread_mutex_unlock(&mutex_);
    // The join happens with mutex_ released, because the listener takes it in record() on its way
    // out.
    if (running) {
        socket_.shut_down();
        pthread_join(listener_, nullptr);
    }
    socket_.close();
    pthread_cond_destroy(&changed_);
    pthread_mutex_destroy(&mutex_);
}

void loader_event_channel::record(uint32_t bit) {
    pthread_mutex_lock(&mutex_);
    mask_ |= bit;
    // Waiters may be waiting for different bits, so all of them are woken to check their own.
    pthread_cond_broadcast(&changed_);
    pthread_mutex_unlock(&mutex_);
}

int loader_event_channel::ensure_listener() {
    const std::string buffer = Platform::ResolvePath(kLoaderEventBuffer);
    // Non-blocking, so that a FIFO in the file's place does not stall the wait.
    const int fd = ::open(buffer.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    std::string buffer_bytes;
    // What arrived before a failed read is the buffer's mask; the next wait reads it again
    (void)Common::read_up_to(fd, size_t{kLoaderEventBufferRecords} * kLoaderEventRecordSize,
                             buffer_bytes);
    const uint32_t seen = loader_event_buffer_mask(
        reinterpret_cast<const unsigned char*>(buffer_bytes.data()), buffer_bytes.size());
    ::close(fd);
    // Held until the thread is created, so that two first callers cannot both open the socket.
    pthread_mutex_lock(&mutex_);
    mask_ |= seen;
    if (seen != 0) {
        pthread_cond_broadcast(&changed_);
    }
    // An open socket without a listener means an earlier thread start failed; it is not retried,
    // and waits keep returning at once.
    if (socket_.is_open()) {
        const int result = listener_running_ ? 0 : -1;
        pthread_mutex_unlock(&mutex_);
        return result;
    }
    if (!socket_.open(Platform::ResolvePath(kLoaderEventSocket))) {
        mask_ = ~uint32_t{0};
        pthread_cond_broadcast(&changed_);
        pthread_mutex_unlock(&mutex_);
        return -1;
    }
    const int started = Common::CreateWithSignalsBlocked(
        [&] { return pthread_create(&listener_, nullptr, &listener_entry, this); });
    listener_running_ = started == 0;
    pthread_mutex_unlock(&mutex_);
    return started;
}

void* loader_event_channel::listener_entry(void* channel) {
    static_cast<loader_event_channel*>(channel)->listen_loop();
    return nullptr;
}

void loader_event_channel::listen_loop() {
    for (;;) {
        const int fd = socket_.accept_peer();
        if (fd < 0) {
            // The socket is gone for good: no further event can arrive, so waiters are let go
            // as when the socket could not be set up.
            record(~uint32_t{0});
            return;
        }
        std::string message;
        // One record per connection: more than 8 bytes is no record of this channel.
        if (Common::read_local_message(fd, message, kLoaderEventRecordSize) &&
            loader_event_message_bit(message) != 0) {
            record(loader_event_message_bit(message));
        }
        ::close(fd);
    }
}

void loader_event_channel::wait(unsigned n) {
    if (ensure_listener() != 0) {
        return;
    }
    const uint32_t bit = uint32_t{1} << (n & 31);
    pthread_mutex_lock(&mutex_);
    // A wakeup may be for another event or spurious, so the bit is tested again each time.
    while ((mask_ & bit) == 0) {
        pthread_cond_wait(&changed_, &mutex_);
    }
    pthread_mutex_unlock(&mutex_);
}

bool loader_event_channel::wait_for(unsigned n, long milliseconds) {
    if (ensure_listener() != 0) {
        return true;
    }
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    // Carries into the seconds to keep tv_nsec in range: 1500 ms from 10.7 s gives 11 s and
    // 1200000000 ns, which becomes 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    const uint32_t bit = uint32_t{1} << (n & 31);
    pthread_mutex_lock(&mutex_);
    int result = 0;
    while ((mask_ & bit) == 0 && result != ETIMEDOUT) {
        result = pthread_cond_timedwait(&changed_, &mutex_, &deadline);
    }
    // Read from the mask and not from the wait's result, so an event that arrives just at the
    // deadline still counts.
    const bool seen = (mask_ & bit) != 0;
    pthread_mutex_unlock(&mutex_);
    return seen;
}

uint32_t loader_event_channel::mask() {
    pthread_mutex_lock(&mutex_);
    const uint32_t mask = mask_;
    pthread_mutex_unlock(&mutex_);
    return mask;
}

bool loader_event_channel::listening() {
    pthread_mutex_lock(&mutex_);
    const bool running = listener_running_;
    pthread_mutex_unlock(&mutex_);
    return running;
}

loader_event_channel& loader_events() {
    static loader_event_channel channel;
    return channel;
}

int ensure_loader_listener() {
    return loader_events().ensure_listener();
}

void wait_loader_event(unsigned n) {
    loader_events().wait(n);
}

void wait_loader_event_3() {
    wait_loader_event(3);
}

void wait_loader_event_1() {
    wait_loader_event(1);
}

void wait_loader_event_0() {
    wait_loader_event(0);
}

void wait_loader_event_2() {
    wait_loader_event(2);
}
