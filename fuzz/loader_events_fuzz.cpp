// Fuzz target: the loader's event records: a buffer file of 8-byte records into the event mask,
// and a connection's message into its bit.
//
// Input: the buffer file's bytes; the same bytes are also read as one connection's message.
// A mask has a bit only for whole records; a message other than one record sets nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "disk_admin/device/loader_events.h"
#include "fuzz/fuzz_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t mask = loader_event_buffer_mask(data, size);
    if (size < 8 && mask != 0) {
        FuzzFail("loader_events", "a short buffer set a bit");
    }
    uint32_t expected = 0;
    for (size_t i = 0; i + 8 <= size && i / 8 < kLoaderEventBufferRecords; i += 8) {
        expected |= uint32_t{1} << (data[i] & 31);
    }
    if (mask != expected) {
        FuzzFail("loader_events", "mask differs from the low five bits of the records");
    }
    const std::string message(reinterpret_cast<const char*>(data), size);
    const uint32_t bit = loader_event_message_bit(message);
    if ((size == 8) != (bit != 0) || (bit & (bit - 1)) != 0) {
        FuzzFail("loader_events", "a message set other than one bit");
    }
    return 0;
}
