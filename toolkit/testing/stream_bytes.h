// Byte strings for stream tests: little-endian words and class-name headers, written into and
// read from memory streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_access.h"

namespace ToolkitTesting {

inline std::string Word(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
    return bytes;
}

// The first appearance of an object of the class: name length with the NUL, 0, the name.
inline std::string ClassHeader(const std::string& name) {
    return Word(static_cast<uint32_t>(name.size() + 1)) + Word(0) + name + std::string(1, '\0');
}

// What a save into an owned memory stream wrote; the stream is closed afterwards.
inline std::string Taken(FXMemoryStream& store) {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    store.takeBuffer(buffer, size);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    (void)store.close();
    return bytes;
}

// The bytes of the object saved into a memory stream with the container.
inline std::string Saved(const FXObject* top, const FXObject* container) {
    FXMemoryStream store(container);
    EXPECT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(top);
    const uint32_t written = store.position();
    std::string bytes = Taken(store);
    bytes.resize(written);
    return bytes;
}

// A memory stream opened for loading over a copy of the bytes, which it keeps.
class LoadStream {
public:
    explicit LoadStream(std::string bytes, const FXObject* container = nullptr)
        : bytes_(std::move(bytes)), store_(container) {
        EXPECT_TRUE(store_.open(reinterpret_cast<uint8_t*>(bytes_.data()),
                                static_cast<uint32_t>(bytes_.size()), FXStreamLoad));
    }
    FXMemoryStream& operator*() { return store_; }
    FXMemoryStream* operator->() { return &store_; }

private:
    std::string bytes_;
    FXMemoryStream store_;
};

// The object loaded from the bytes with the container; the stream must end without a fault.
inline FXObject* LoadedObject(const std::string& bytes, const FXObject* container) {
    FXObject* loaded = nullptr;
    LoadStream load(bytes, container);
    load->loadObject(loaded);
    EXPECT_EQ(load->status(), FXStreamOK);
    return loaded;
}

}  // namespace ToolkitTesting
