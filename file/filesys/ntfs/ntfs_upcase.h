// The volume's upcase table ($UpCase, record 10) and the name comparisons built on it: the
// plain comparison with a case flag (the key order of directory indexes) and the file-name
// collation (case-insensitive first, exact as the tie-break).
#pragma once

#include <cstdint>
#include <vector>

#include "common/ustring.h"

namespace ntfs {

class NTFSDriver;

class UpcaseTable {
public:
    // Entries above this are refused before any buffer is sized (0x4000d).
    static constexpr uint64_t kMaxEntries = 65536;

    UpcaseTable() = default;
    explicit UpcaseTable(std::vector<uint16_t> units) : units_(std::move(units)) {}

    // Reads and checks $UpCase.
    void Load(NTFSDriver& driver);
    // Raises 0x4000d at the first entry that is no valid upper case.
    static void Validate(const uint16_t* units, uint32_t count);

    [[nodiscard]] char16_t ToUpper(char16_t c) const noexcept {
        return c < units_.size() ? static_cast<char16_t>(units_[c]) : c;
    }
    [[nodiscard]] uint32_t count() const noexcept { return static_cast<uint32_t>(units_.size()); }

private:
    std::vector<uint16_t> units_;
};

// -1, 0 or 1; with `exact` clear each unit is folded first. The shorter of two equal prefixes
// is the smaller.
[[nodiscard]] int CompareNames(const UpcaseTable& table, const UString& a, const UString& b,
                               bool exact);
[[nodiscard]] int CollateFileNames(const UpcaseTable& table, const UString& a, const UString& b);

}  // namespace ntfs
