// Fuzz target: the zip archive reader over a whole archive (zip_file, file_in_zip).
//
// Lists the archive, opens every member by iterator, identifier and name and reads it to its
// end. Reading the file in short pieces must give the same archive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/memory_file.h"
#include "fuzz/zip_walk.h"

using namespace zip_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    memory_file file(bytes);
    zip_file zip(&file);
    Walk whole = WalkArchive(zip);

    memory_file pieces(bytes, 1 + static_cast<uint32_t>(size % 61));
    zip_file again(&pieces);
    Walk other = WalkArchive(again);
    if (whole.ok != other.ok || whole.base != other.base || whole.entries != other.entries ||
        whole.members.size() != other.members.size())
        Fail("archive depends on the read size");
    for (size_t i = 0; i < whole.members.size(); ++i) {
        const Member& a = whole.members[i];
        const Member& b = other.members[i];
        if (a.name != b.name || a.size != b.size || a.read_whole != b.read_whole ||
            (a.read_whole && a.hash != b.hash))
            Fail("member depends on the read size");
    }
    return 0;
}
