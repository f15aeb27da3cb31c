// Fuzz target: the message catalog loader (read_message_catalog, and load_message_catalog
// through the resource-file opener).
//
// The input is a catalog file. It is read for the program's 2400 messages and, when its header
// states a small count, for that count, so that small inputs reach the offset and text checks.
// A catalog that loads must give every message as a terminated text inside the string area; one
// that does not must leave the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "common/catalog/catalog_format.h"
#include "common/catalog/message_catalog.h"
#include "common/zip/resource_archive.h"
#include "fuzz/memory_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "catalog fuzz: %s\n", what);
    std::abort();
}

constexpr uint32_t kMaxSmallCount = 4096;
const char16_t kUntouched[] = u"untouched";

std::string_view current;

si_file* OpenFuzzInput(const char* name) {
    if (std::strcmp(name, "fuzz.msg") != 0)
        return nullptr;
    return new memory_file(current);
}

void CheckLoaded(const std::vector<const char16_t*>& table, const char16_t* area,
                 std::string_view bytes) {
    // A catalog that loads has a header stating the area's size in bytes.
    const uint32_t size =
        catalog_format::GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4);
    if (area == nullptr)
        Fail("loaded without a string area");
    const char16_t* end = area + size / 2;
    for (const char16_t* text : table) {
        if (text == nullptr || text == kUntouched || text < area || text >= end)
            Fail("message outside the string area");
        while (*text != 0)
            if (++text >= end)
                Fail("message runs past the string area");
    }
}

void Load(std::string_view bytes, uint32_t expected, bool throughOpener) {
    std::vector<const char16_t*> table(expected, kUntouched);
    std::unique_ptr<char16_t[]> area;
    const char* reason = nullptr;
    bool ok;
    if (throughOpener) {
        current = bytes;
        ok = load_message_catalog("fuzz.msg", table.data(), expected, area, &reason);
    } else {
        memory_file file(bytes);
        ok = read_message_catalog(
            [&file](void* buffer, uint32_t length) {
                return i_file::read_all(file, buffer, length);
            },
            table.data(), expected, area, &reason);
    }
    if (ok) {
        CheckLoaded(table, area.get(), bytes);
        return;
    }
    if (reason == nullptr)
        Fail("failed without a reason");
    for (const char16_t* text : table)
        if (text != kUntouched)
            Fail("failed load changed the table");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resource_file_opener = OpenFuzzInput;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Load(bytes, kCatalogMessageCount, false);
    if (size >= 4) {
        const uint32_t count = catalog_format::GetLe32(data);
        if (count <= kMaxSmallCount && count != kCatalogMessageCount) {
            Load(bytes, count, false);
            Load(bytes, count, true);
        }
    }
    return 0;
}
