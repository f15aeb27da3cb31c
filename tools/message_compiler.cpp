// corvalen_msgc: compiles the UTF-8 message table into the binary message catalog "dravo.msg".
//   corvalen_msgc <messages.txt> <dravo.msg>
// Messages the table does not list get the empty text; equal texts are stored once.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/catalog/catalog_format.h"
#include "tools/message_table.h"
#include "tools/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <messages.txt> <dravo.msg>\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!tool_io::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read the message table\n", argv[1]);
        return 1;
    }
    std::map<uint32_t, message_table::Entry> entries;
    std::string error;
    constexpr uint32_t count = catalog_format::kMessageCount;
    if (!message_table::Parse(text, count, entries, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }

    std::string area(2, '\0');  // offset 0: the empty text that unlisted messages share
    std::map<std::string, uint32_t> placed{{area, 0}};
    std::vector<uint32_t> offsets(count, 0);
    for (const auto& [number, entry] : entries) {
        auto [it, added] = placed.emplace(entry.stored, static_cast<uint32_t>(area.size()));
        if (added)
            area += entry.stored;
        offsets[number] = it->second;
    }
    if (area.size() > catalog_format::kMaxAreaSize) {
        std::fprintf(stderr, "%s: the texts are too large for the catalog\n", argv[1]);
        return 1;
    }

    std::string out(sizeof(catalog_format::Header) + 4 * count, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    catalog_format::PutLe32(bytes, count);
    catalog_format::PutLe32(bytes + 4, static_cast<uint32_t>(area.size()));
    for (uint32_t n = 0; n < count; ++n)
        catalog_format::PutLe32(bytes + 8 + 4 * n, offsets[n]);
    out += area;

    if (!tool_io::ReplaceFile(argv[2], out)) {
        std::fprintf(stderr, "%s: cannot write the catalog\n", argv[2]);
        return 1;
    }
    return 0;
}
