// Fuzz target: a registry hive file in a memory directory, opened read-only and for writing:
// every key and value walked (bounded), values queried by name and index, a few edits, the
// close that writes them back, and the written hive opened and walked again. A damaged hive
// never crashes, hangs or overruns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "products/oss/registry/file_reg.h"
#include "products/oss/testing/memory_dir.h"

namespace {

using oss::file_reg;

// Counts keys over one whole walk, not per level, so subkey links that loop or fan out in a
// damaged hive still end.
constexpr uint32_t kKeysWalked = 3000;
// The root is depth 0 and keys at depth 12 are still read but not descended into, so a walk covers
// at most 13 levels.
constexpr uint32_t kDepth = 12;
// Caps values and subkeys separately, since both counts come from the hive and may be huge.
constexpr uint32_t kPerKey = 64;

// The budget is passed by reference, so sibling subtrees draw on the same remainder.
void walk(file_reg& key, uint32_t depth, uint32_t& budget) {
    if (budget == 0)
        return;
    --budget;
    UString name = key.key_name();
    uint32_t values = key.value_count();
    for (uint32_t i = 0; i < values && i < kPerKey; ++i) {
        UString valueName = key.value_name(i);
        std::vector<uint8_t> data;
        uint32_t size = 0;
        uint32_t type = 0;
        (void)key.read_value_by_index(i, data, size, type);
        (void)key.find_value_index(valueName.c_str());
        // Values longer than 16 bytes cannot fit here, which exercises the short-buffer path; the
        // size is set afresh for each value.
        uint8_t small[16];
        uint32_t smallSize = sizeof small;
        (void)key.query_value(valueName.c_str(), small, smallSize, type);
        (void)key.get_string(valueName.c_str(), u"");
        (void)key.get_dword(valueName.c_str(), 0);
    }
    if (depth >= kDepth)
        return;
    uint32_t subkeys = key.subkey_count();
    for (uint32_t i = 0; i < subkeys && i < kPerKey && budget > 0; ++i) {
        UString subName = key.subkey_name(i);
        // Opened only to exercise the lookup by name; the descent uses the index, so a subkey
        // whose name does not resolve can still be walked.
        std::unique_ptr<file_reg> byName(key.open_key(subName.c_str()));
        std::unique_ptr<file_reg> byIndex(key.open_subkey_by_index(i));
        if (byIndex)
            walk(*byIndex, depth + 1, budget);
    }
    (void)name;
}

void walk_all(oss_testing::memory_dir& dir, bool readOnly) {
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", readOnly));
    if (!root)
        return;
    uint32_t budget = kKeysWalked;
    walk(*root, 0, budget);
}

void edit(oss_testing::memory_dir& dir) {
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
    if (!root)
        return;
    uint32_t budget = 200;
    walk(*root, 0, budget);
    std::unique_ptr<file_reg> key(root->create_key(u"Fuzz\\Edited"));
    if (key) {
        (void)key->set_dword(u"dw", 1);
        (void)key->set_string(u"sz", u"text");
        // The same value goes from 5000 bytes to 1, so its data is replaced by a much smaller
        // block.
        std::string big(5000, 'b');
        (void)key->set_binary(u"big", big.data(), static_cast<uint32_t>(big.size()));
        (void)key->set_binary(u"big", "s", 1);
        (void)key->delete_value(u"sz");
    }
    // Release the handle before the deletes below, which may remove this key or its parent.
    key.reset();
    if (root->subkey_count() > 0) {
        UString first = root->subkey_name(0);
        std::unique_ptr<file_reg> sub(root->open_subkey_by_index(0));
        if (sub && sub->value_count() > 0) {
            UString value = sub->value_name(0);
            (void)sub->set_dword(value.c_str(), 2);
            (void)sub->delete_value(value.c_str());
        }
        // The subkey's handle goes before the key itself is deleted by name.
        sub.reset();
        (void)root->delete_key(first.c_str());
    }
    (void)root->delete_key(u"Fuzz");
    (void)root->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (8u << 20))
        return 0;
    oss_testing::memory_dir dir;
    dir.put(u"h", std::string(reinterpret_cast<const char*>(data), size));
    walk_all(dir, true);
    edit(dir);
    // Opens the file anew from the same directory, so it parses what the edit left there.
    walk_all(dir, true);
    return 0;
}
