// Fuzz target: one FILE record of 1024 bytes as the NTFS processor of the resizer reads it:
// the record checks, the walk of its attributes, the check of a resident attribute list, and
// every runlist decoded, encoded again and decoded to the same runs. Every failure must be a
// Common::Error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace {

struct Run {
    uint32_t lcn;
    uint32_t length;
};

// The runs of the attribute; false when its pairs are rejected.
bool Decode(resizer::NTFSProcessor& p, const uint8_t* attribute, std::vector<Run>& runs) {
    try {
        resizer::RunlistReader reader(p.blockCount, attribute);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (reader.Next(lcn, length)) {
            runs.push_back({lcn, length});
        }
        return true;
    } catch (const Common::Error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1024) {
        return 0;
    }
    resizer::NTFSProcessor p;
    p.blockSize = 8;
    p.blockCount = 0x10000000;
    p.recordSectors = 2;
    p.recordCount = 0x100000;
    resizer::FileRecord record(p);
    try {
        record.Read(16, data);
    } catch (const Common::Error&) {
        return 0;
    }
    if (!record.InUse()) {
        return 0;
    }
    for (uint8_t* a = record.Atributes(); resizer::attribute::Type(a) != 0xFFFFFFFF;
         a = resizer::FileRecord::NextAttr(a)) {
        if (!resizer::attribute::NonResident(a)) {
            if (resizer::attribute::Type(a) == 0x20) {
                try {
                    p.CheckAttributeList(resizer::attribute::Value(a),
                                         resizer::attribute::ValueLength(a), record);
                } catch (const Common::Error&) {
                }
            }
            continue;
        }
        std::vector<Run> runs;
        if (!Decode(p, a, runs)) {
            continue;
        }
        resizer::RunlistWriter writer;
        for (const Run& run : runs) {
            writer.Add(run.lcn, run.length);
        }
        const uint32_t bytes = writer.Size();
        std::vector<uint8_t> again(64 + bytes, 0);
        const uint32_t length = static_cast<uint32_t>(again.size());
        std::memcpy(&again[4], &length, 4);
        again[8] = 1;
        again[32] = 64;
        std::memcpy(again.data() + 64, writer.Data(), bytes);
        std::vector<Run> decoded;
        if (!Decode(p, again.data(), decoded)) {
            abort();  // what the writer encodes must read back
        }
        // The writer merges neighbours: compare cluster by cluster.
        std::vector<uint32_t> a1;
        std::vector<uint32_t> a2;
        for (const auto* list : {&runs, &decoded}) {
            std::vector<uint32_t>& out = list == &runs ? a1 : a2;
            for (const Run& run : *list) {
                if (out.size() > 4096) {
                    break;
                }
                for (uint32_t i = 0; i < run.length && out.size() <= 4096; ++i) {
                    out.push_back(run.lcn == resizer::kSparseLcn ? run.lcn : run.lcn + i);
                }
            }
        }
        if (a1 != a2) {
            abort();
        }
    }
    (void)record.FindAttr(0x80, 0, nullptr, 0);
    return 0;
}
