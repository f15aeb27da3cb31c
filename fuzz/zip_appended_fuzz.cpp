// Fuzz target: the zip archive reader over an archive appended to other data, as the program
// finds its resources behind its own code.
//
// Input: a 16-bit little-endian prefix length, an 8-bit trailer length, then the archive. The
// file read is that many filler bytes, the archive, and that many zero bytes. When the archive
// reads on its own and nothing follows it, the appended one must read the same, with the base
// offset moved by the prefix.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/util/little_endian.h"
#include "fuzz/memory_file.h"
#include "fuzz/zip_walk.h"

using namespace zip_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t prefix = little_endian::GetLe16(data);
    const size_t trailer = data[2];
    std::string_view archive(reinterpret_cast<const char*>(data) + 3, size - 3);
    // Filler without the bytes of any zip signature, like code in front of the archive.
    std::string bytes(prefix, '\xCC');
    bytes += archive;
    bytes.append(trailer, '\0');

    memory_file file(bytes, 1 + static_cast<uint32_t>(size % 4093));
    zip_file zip(&file);
    Walk appended = WalkArchive(zip);

    if (trailer != 0)
        return 0;
    memory_file alone_file(archive);
    zip_file alone_zip(&alone_file);
    Walk alone = WalkArchive(alone_zip);
    if (!alone.ok)
        return 0;
    if (!appended.ok)
        Fail("appended archive does not read");
    if (appended.base != alone.base + static_cast<int64_t>(prefix))
        Fail("wrong base offset");
    if (appended.entries != alone.entries || appended.members.size() != alone.members.size())
        Fail("appended archive has other entries");
    for (size_t i = 0; i < alone.members.size(); ++i) {
        const Member& a = alone.members[i];
        const Member& b = appended.members[i];
        if (a.name != b.name || a.size != b.size)
            Fail("appended archive has other members");
        if (a.read_whole && (!b.read_whole || a.hash != b.hash))
            Fail("appended member reads otherwise");
    }
    return 0;
}
