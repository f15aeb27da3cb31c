// The walk over a key's subkey lists, included by hive_records.h.
#pragma once

#include <set>

namespace oss::hive {

template <typename Visitor>
bool for_each_subkey(reg_hive& hive, const key_record& key, Visitor&& visit) {
    if (key.word(nk::kSubkeyCount) == 0)
        return true;
    list_record top;
    if (!read_list(hive, key.word(nk::kSubkeyList), top))
        return false;
    auto walk_leaf = [&](const list_record& leaf) {
        for (uint32_t i = 0; i < leaf.count; ++i)
            if (!visit(leaf, i))
                return false;
        return true;
    };
    if (!top.is("ri"))
        return walk_leaf(top);
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < top.count; ++i) {
        uint32_t leafCell = top.key_at(i);
        if (leafCell > kLargestOffset || !seen.insert(leafCell).second)
            return false;
        list_record leaf;
        if (!read_list(hive, leafCell, leaf) || leaf.is("ri"))
            return false;
        if (!walk_leaf(leaf))
            return false;
    }
    return true;
}

}  // namespace oss::hive
