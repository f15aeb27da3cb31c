// The drive letters of the letter schemes 1, 2, 3, 4, 6 and 7: the letter each family of
// operating systems would give a partition when it starts from these disks. The holder refresh
// fills schemes 0 and 5 (the DOS order) itself and then runs these over the BIOS-visible disks.
//
// The schemes differ in the types they letter, whether the active partition of each disk is
// served first, how many primaries of a disk are lettered before the logical drives, whether
// extended partitions of type 0x0F are followed, and whether partitions beyond the reach of CHS
// addressing are flagged (bit 1 of the value stored with the letter; bit 0 says the checks ran).
#pragma once

#include <cstdint>

#include "disk_admin/letters/letter_scheme.h"
#include "disk_admin/walker/bios_order.h"

class holder_owner;
class table_holder;

// The flags of a lettering pass.
inline constexpr uint32_t kLetterChecks = 1;       // the reachability checks run
inline constexpr uint32_t kLetterUnreachable = 2;  // the partition lies beyond what CHS reaches

struct letter_scheme_rule;

// The six schemes over the disk list (BIOS-visible disks in BIOS order).
void assign_drive_letters(const holder_owner& computer, const da_disk_list& disks);
// One pass of a scheme (1, 2, 3, 4, 6 or 7) over the disks, from the running letter on.
void drive_letter_pass(da_letter_scheme scheme, uint8_t& letter, const da_disk_list& disks,
                       uint32_t initial_flags);

// The outcome of offering an entry of a table a letter.
struct letter_offer {
    bool given = false;  // the entry's holder got a letter (or no letter once past Z)
    bool stop = false;   // and the scheme takes only the first match
};
// Offers entry `slot` of the table a letter of the scheme (see the source for the rules).
[[nodiscard]] letter_offer try_letter_for_entry(const table_holder& table, uint32_t slot,
                                                da_letter_scheme scheme, uint8_t& letter,
                                                bool active_only, uint32_t& flags,
                                                bool in_lba_chain);
