// The operating-system kinds that detection reports, with their display texts from the message
// catalog, and the small classifications derived from a kind.
#pragma once

#include <cstdint>

#include "common/ustring.h"

namespace oss {

inline constexpr int kOsKindCount = 49;
// A kind not determined yet; it has no record.
inline constexpr int kOsKindUndetermined = 51;

struct os_kind_entry {
    int kind;
    UString text;  // empty for the kind without a display text
};

// The record at index 0 to 48; null for any other index.
[[nodiscard]] const os_kind_entry* os_kind_record(int index);
// The display text of the first record of that kind; empty when there is none.
[[nodiscard]] UString os_kind_name(int kind);
// Windows NT 3.51 to Vista.
[[nodiscard]] bool is_nt_kind(int kind);
// The drive-letter scheme the detection applies to a system of that kind.
[[nodiscard]] int os_letter_scheme(int kind);
// The NT kind of a system from its kernel's major and minor version; 51 when unknown.
[[nodiscard]] int nt_kind_from_version(uint32_t major, uint32_t minor);
// The loader generation from the character after "OS Loader V" in ntldr.
[[nodiscard]] int generation_from_version_char(char c);

}  // namespace oss
