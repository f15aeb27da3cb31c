// The upcase table: loading and checking $UpCase, and the name comparisons.
#include "file/filesys/ntfs/ntfs_upcase.h"

#include <algorithm>

#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460600000000ull;
}  // namespace

void UpcaseTable::Load(NTFSDriver& driver) {
    units_.clear();
    FileRecordHandle record = driver.OpenFileRecord(kUpCaseRecord);
    AttributeHandle data(record->FindAttribute(kData, 0, {}), true, record.get());
    if (!data) {
        Raise(kTag | 1, file_error::corrupted);
    }
    const uint64_t size = data->GetDataSize();
    // A table maps 16-bit units: more entries than units is no table, and must not size a
    // buffer of up to 4 GiB.
    if (size / 2 > kMaxEntries) {
        Raise(kTag | 2, file_error::corrupted);
    }
    std::vector<uint16_t> units(size / 2 + 1);
    if (data->Read(0, static_cast<uint32_t>(size), units.data()) != size) {
        Raise(kTag | 3, file_error::read);
    }
    units.resize(size / 2);
    Validate(units.data(), static_cast<uint32_t>(units.size()));
    units_ = std::move(units);
}

void UpcaseTable::Validate(const uint16_t* units, uint32_t count) {
    if (count == 0) {
        Raise(kTag | 4, file_error::corrupted);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t u = units[i];
        if (u != i) {
            const uint16_t upper = u < count ? units[u] : u;
            if (upper != u) {
                Raise(kTag | 5, file_error::corrupted);
            }
        }
        if (i < 128) {
            const uint32_t ascii = (i >= 0x61 && i <= 0x7A) ? i - 0x20 : i;
            if (u != ascii) {
                Raise(kTag | 6, file_error::corrupted);
            }
        }
        if (i != 0 && u == 0) {
            Raise(kTag | 7, file_error::corrupted);
        }
    }
}

int CompareNames(const UpcaseTable& table, const UString& a, const UString& b, bool exact) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (!exact) {
            x = table.ToUpper(x);
            y = table.ToUpper(y);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

int CollateFileNames(const UpcaseTable& table, const UString& a, const UString& b) {
    const int folded = CompareNames(table, a, b, false);
    return folded != 0 ? folded : CompareNames(table, a, b, true);
}

}  // namespace ntfs
