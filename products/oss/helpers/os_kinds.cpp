#include "products/oss/helpers/os_kinds.h"

#include <array>

#include "common/catalog/message_catalog.h"

namespace oss {

namespace {

// Message number of each kind's display text, kinds 1 to 49 in order; 0 for none.
constexpr std::array<uint32_t, kOsKindCount> kKindMessages = {
    525,  900,  1437, 1438, 2335, 1695, 1439, 2334, 2336, 1440, 2337, 2340, 2340,
    2330, 2342, 2332, 2338, 2339, 2331, 2343, 2333, 2341, 1615, 1616, 78,   114,
    115,  278,  1271, 1614, 2064, 2107, 1951, 1383, 2283, 1910, 1911, 1515, 443,
    1708, 442,  1707, 44,   42,   864,  225,  1271, 57,   0};

const std::array<os_kind_entry, kOsKindCount>& kind_table() {
    static const std::array<os_kind_entry, kOsKindCount> table = [] {
        std::array<os_kind_entry, kOsKindCount> t;
        for (int i = 0; i < kOsKindCount; ++i) {
            t[i].kind = i + 1;
            if (kKindMessages[i] != 0)
                t[i].text = catalog_message(kKindMessages[i]);
        }
        return t;
    }();
    return table;
}

}  // namespace

const os_kind_entry* os_kind_record(int index) {
    if (index < 0 || index >= kOsKindCount)
        return nullptr;
    return &kind_table()[static_cast<size_t>(index)];
}

UString os_kind_name(int kind) {
    for (const os_kind_entry& e : kind_table())
        if (e.kind == kind)
            return e.text;
    return {};
}

bool is_nt_kind(int kind) {
    return kind >= 17 && kind <= 22;
}

int os_letter_scheme(int kind) {
    switch (kind) {
        case 0:
            return 0;
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 38:
        case 41:
        case 42:
            return 2;
        case 2:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 37:
        case 39:
        case 40:
            return 3;
        case 12:
        case 17:
            return 6;
        case 13:
        case 14:
        case 15:
        case 16:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
            return 7;
        case 23:
        case 24:
            return 4;
        case 36:
            return 5;
        case 50:
            return 8;
        default:
            return 9;
    }
}

int nt_kind_from_version(uint32_t major, uint32_t minor) {
    switch (major) {
        case 3:
            return 17;
        case 4:
            return 18;
        case 5:
            if (minor <= 2)
                return 19 + static_cast<int>(minor);
            return kOsKindUndetermined;
        case 6:
            return 22;
        default:
            return kOsKindUndetermined;
    }
}

int generation_from_version_char(char c) {
    if (c == '3')
        return 1;
    if (c == '4' || c == '5')
        return 2;
    return 3;
}

}  // namespace oss
