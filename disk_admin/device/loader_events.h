// The boot loader's event channel. The loader, which runs beside the program, reports its
// progress as numbered events: the ones recorded so far in a buffer file of 8-byte records, the
// later ones one per connection on a UNIX-domain stream socket that the program serves. A record
// is two 32-bit words in host order; word 0 is the event number, of which the low 5 bits set a
// bit of the event mask. The network configuration waits for event 3 before it looks for
// network interfaces.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/net/local_socket.h"

inline constexpr const char* kLoaderEventBuffer = "/tmp/loader.events.buf";
inline constexpr const char* kLoaderEventSocket = "/tmp/loader.events";
// The record read from the buffer file and from every connection.
inline constexpr unsigned kLoaderEventRecordSize = 8;
// The buffer file is read up to this many records at each wait.
inline constexpr unsigned kLoaderEventBufferRecords = 4096;

// The mask bit a record sets (the low 5 bits of its event number); bytes holds 8 bytes.
[[nodiscard]] uint32_t loader_event_bit(const unsigned char* bytes) noexcept;
// The bits the records of a buffer file set: whole records up to kLoaderEventBufferRecords.
[[nodiscard]] uint32_t loader_event_buffer_mask(const unsigned char* bytes, size_t size) noexcept;
// The bit a connection's message sets: only a message of exactly one record counts; 0 else.
[[nodiscard]] uint32_t loader_event_message_bit(const std::string& message) noexcept;

// The channel: the event mask with its mutex and condition, the socket and its listener thread.
// The program has one (loader_events()); tests make their own.
class loader_event_channel {
public:
    loader_event_channel() = default;
    // Stops and joins the listener and closes the socket.
    ~loader_event_channel();
    loader_event_channel(const loader_event_channel&) = delete;
    loader_event_channel& operator=(const loader_event_channel&) = delete;

    // Reads the buffer file into the mask and sets up the socket and the listener the first
    // time. 0 when waiting is possible; non-zero when the buffer file is missing (no loader:
    // nothing else is set up) or the listener thread could not start. A socket that cannot be
    // set up makes every event count as seen (mask all ones) and answers non-zero.
    int ensure_listener();
    // Returns when event n (0 to 31) has been seen, or at once when ensure_listener fails.
    void wait(unsigned n);
    // The same, giving up after the time; true when the event was seen or waiting is not
    // possible.
    [[nodiscard]] bool wait_for(unsigned n, long milliseconds);

    [[nodiscard]] uint32_t mask();
    [[nodiscard]] bool listening();

private:
    static void* listener_entry(void* channel);
    void listen_loop();
    void record(uint32_t bit);

    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
    uint32_t mask_ = 0;
    Common::local_listener socket_;
    pthread_t listener_{};
    bool listener_running_ = false;
};

// The program's channel, which lives until the process ends.
[[nodiscard]] loader_event_channel& loader_events();

// The program-wide entry points.
int ensure_loader_listener();
void wait_loader_event(unsigned n);
void wait_loader_event_3();
void wait_loader_event_1();
void wait_loader_event_0();
void wait_loader_event_2();
