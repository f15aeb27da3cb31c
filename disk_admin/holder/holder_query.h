// The sorted holder query: the program-wide list of holders that the user interface's lists
// show, rebuilt from the installed query record (which holders, in which order) by every holder
// refresh. The list is linked through the holders' query links.
#pragma once

#include <cstdint>

#include "disk_admin/letters/letter_scheme.h"

class holder;

struct holder_query {
    // Sort keys.
    static constexpr uint32_t kCountOnly = 0;
    static constexpr uint32_t kByLetterOrNumber = 1;
    static constexpr uint32_t kByOrder = 2;
    static constexpr uint32_t kByStart = 3;
    static constexpr uint32_t kBySize = 4;

    bool all_tables = false;  // list every table
    bool no_plain = false;    // leave out plain holders (free spaces)
    bool descending = false;
    bool number_mode = false;  // key 1 sorts by a partition number instead of a letter
    uint32_t computer_id = 0;  // 0: every computer
    uint32_t disk_serial = 0;  // 0: every disk
    da_letter_scheme letter_scheme = da_letter_scheme::kAssigned;
    uint32_t number_index = 0;
    uint32_t sort_key = kByStart;
};

// Installs a copy of the record (null removes it, and the list with it) and rebuilds the list.
void da_set_holder_query(const holder_query* query);
// Rebuilds the list from the installed record; nothing while none is installed.
void da_refresh_holder_query();
// The head of the list (null when empty) and the number of holders the query selects (with the
// count-only key none is listed).
[[nodiscard]] holder* da_holder_query(uint32_t* count);
