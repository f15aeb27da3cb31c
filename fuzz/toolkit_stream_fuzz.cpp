// Fuzz target: the toolkit's stream input (FXStream::loadObject and the stream form of strings)
// over a sized memory stream.
//
// The first byte of the input chooses whether a container stands as tag 0 (bit 0); the rest is
// the stream, loaded twice, with byte swapping off and on. Top-level references are read until
// the stream fails or ends; the test classes' load reads values, strings and child objects.
// Every object made is freed afterwards. A graph that was loaded is saved, loaded again and saved
// again: both saves must give the same bytes, and the second load must read them whole.
// Besides the test classes, the stream may name the dictionaries (FXDict, FXStringDict) and the
// application's classes (windows, visuals, accelerator tables), whose stored form is loaded and
// saved the same way. An application lives throughout, as it does in the program, so a stream
// that names the application class fails (a second application cannot be made).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_access.h"
#include "toolkit/testing/stream_objects.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "toolkit_stream fuzz: %s\n", what);
    std::abort();
}

// The most top-level references read from one input.
constexpr int kMaxTopLevel = 64;

std::vector<FXObject*> LoadAll(const uint8_t* data, uint32_t size, const FXObject* container,
                               bool swap, FXStreamStatus& status, uint32_t& position) {
    std::vector<FXObject*> top;
    FXMemoryStream store(container);
    if (!store.open(const_cast<uint8_t*>(data), size, FXStreamLoad)) {
        Fail("a memory stream did not open");
    }
    store.swapBytes(swap);
    while (store.status() == FXStreamOK && store.position() < size &&
           static_cast<int>(top.size()) < kMaxTopLevel) {
        FXObject* object = nullptr;
        store.loadObject(object);
        if (object != container) {
            // Dictionaries and plain objects are not test objects; the caller owns what the
            // load made, also when it failed on the way.
            ToolkitTesting::KeepForFreeing(object);
        }
        if (store.status() == FXStreamOK) {
            top.push_back(object);
        }
    }
    // Every object made, also those a failed load left unreachable from the top level.
    for (FXObject* made : FXStreamTestAccess::madeObjects(store)) {
        ToolkitTesting::KeepForFreeing(made);
    }
    status = store.status();
    position = store.position();
    if (store.close() != (status == FXStreamOK)) {
        Fail("close disagrees with the status");
    }
    return top;
}

// The references saved in order; false when the save failed.
bool SaveAll(const std::vector<FXObject*>& top, const FXObject* container, std::string& bytes) {
    FXMemoryStream store(container);
    if (!store.open(nullptr, FXStreamSave)) {
        Fail("a memory stream did not open for saving");
    }
    for (FXObject* object : top) {
        store.saveObject(object);
    }
    const uint32_t written = store.position();
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    store.takeBuffer(buffer, space);
    const bool saved = store.close();
    if (saved) {
        if (written > space && written != 0) {
            Fail("the saved bytes do not fit the buffer");
        }
        bytes.assign(reinterpret_cast<char*>(buffer), written);
    }
    std::free(buffer);
    return saved;
}

void RoundTrip(const std::vector<FXObject*>& top, const FXObject* container) {
    std::string first;
    if (!SaveAll(top, container, first)) {
        Fail("a loaded graph could not be saved");
    }
    FXStreamStatus status = FXStreamOK;
    uint32_t position = 0;
    const std::vector<FXObject*> again =
        LoadAll(reinterpret_cast<const uint8_t*>(first.data()), uint32_t(first.size()), container,
                false, status, position);
    if (status != FXStreamOK || position != first.size() || again.size() != top.size()) {
        Fail("a saved graph did not load back whole");
    }
    std::string second;
    if (!SaveAll(again, container, second) || second != first) {
        Fail("saving the reloaded graph gave other bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > UINT32_MAX) {
        return 0;
    }
    static FXApp* const application = new FXApp;
    (void)application;
    FXObject container;
    const FXObject* const theContainer = (data[0] & 1) != 0 ? &container : nullptr;
    for (bool swap : {false, true}) {
        FXStreamStatus status = FXStreamOK;
        uint32_t position = 0;
        const std::vector<FXObject*> top = LoadAll(data + 1, static_cast<uint32_t>(size - 1),
                                                   theContainer, swap, status, position);
        if (status == FXStreamOK && position != size - 1 &&
            static_cast<int>(top.size()) < kMaxTopLevel) {
            Fail("loading stopped without a reason");
        }
        RoundTrip(top, theContainer);
        ToolkitTesting::KeepLoadedChildren(theContainer);
        ToolkitTesting::FreeStreamObjects();
    }
    return 0;
}
