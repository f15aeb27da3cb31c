// A Windows boot configuration (boot.ini or the boot-manager store) as a list of entries, with
// the default entry and the timeout. Callers never know which kind they hold. Objects are plain:
// whoever creates one deletes it; iterators and entries must go before their parser.
#pragma once

#include <cstdint>

#include "products/oss/boot/nt_boot_entry.h"

namespace oss {

class nt_boot_iterator {
public:
    virtual ~nt_boot_iterator() = default;
    // Has no effect: the configurations are walked forwards only.
    virtual void prev() = 0;
    virtual void next() = 0;
    [[nodiscard]] virtual bool valid() = 0;
    // A new entry the caller deletes, null when not valid.
    [[nodiscard]] virtual nt_boot_entry* current() = 0;
};

class nt_boot_parser {
public:
    virtual ~nt_boot_parser() = default;
    // The entry the loader starts by default, new, or null.
    [[nodiscard]] virtual nt_boot_entry* default_entry() = 0;
    [[nodiscard]] virtual bool set_default(nt_boot_entry* entry) = 0;
    // Keeps the current default under a key of its own, then makes entry the default.
    [[nodiscard]] virtual bool save_default(nt_boot_entry* entry) = 0;
    // Puts the kept default back.
    [[nodiscard]] virtual bool restore_default() = 0;
    [[nodiscard]] virtual bool set_timeout(uint32_t seconds) = 0;
    [[nodiscard]] virtual bool save_timeout(uint32_t seconds) = 0;
    [[nodiscard]] virtual bool restore_timeout() = 0;
    // A new iterator on the first entry, or null.
    [[nodiscard]] virtual nt_boot_iterator* entries() = 0;
    // The partition-numbering scheme of the entries: 1, 2 or 3.
    [[nodiscard]] virtual uint32_t loader_generation() = 0;
};

}  // namespace oss
