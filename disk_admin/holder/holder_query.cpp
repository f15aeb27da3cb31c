/*
 * Builds one program-wide list of holders from an installed filter record, sorting it by
 * insertion. Installing or refreshing walks the holders that da_next_holder yields, filters and
 * counts them, and links each into place among the holders of its own disk. Record, head and count
 * are file-level state, so one query exists at a time and readers see the last rebuild.
 */
#include "disk_admin/holder/holder_query.h"

#include <optional>

#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/holder/table_holder.h"

namespace {

std::optional<holder_query> g_query;
holder* g_head = nullptr;
uint32_t g_count = 0;

bool selected(const holder_query& query, const holder& h) {
    if (query.computer_id != 0 && holder_computer_id(&h) != query.computer_id)
        return false;
    if (query.disk_serial != 0 && holder_disk_serial(&h) != query.disk_serial)
        return false;
    if (query.no_plain && h.is_plain())
        return false;
    if (!query.all_tables && h.is_table()) {
        const holder_owner* owner = h.disk() != nullptr ? holder_owner_of(*h.disk()) : nullptr;
        const bool refreshed = owner == nullptr || owner->refreshes_holders();
        // The table of an extended partition directly under the MBR stands for the whole
        // extended partition; other tables show only when something is wrong with them.
        const bool extended_partition = h.parent() != nullptr && h.parent()->parent() == nullptr;
        // With tables at 0, 8192 and 12192, each the parent of the next and without flags, only
        // 8192 passes: the first has no parent, and the parent of the third has a parent itself. A
        // table without an owner counts as refreshed.
        if (refreshed && h.flags() == 0 && !extended_partition)
            return false;
    }
    return true;
}

struct sort_value {
    bool present;
    uint32_t value;
};

sort_value value_of(const holder_query& query, const holder& h) {
    if (query.number_mode) {
        const uint32_t number = h.partition_number(query.number_index);
        return {number != kNoNumber, number};
    }
    const uint8_t letter = h.letter(query.letter_scheme);
    return {letter != kNoLetter, letter};
}

bool less(const holder_query& query, uint64_t a, uint64_t b) {
    return query.descending ? a > b : a < b;
}

// Whether a goes in front of b (two holders of one disk).
bool precedes(const holder_query& query, const holder& a, const holder& b) {
    switch (query.sort_key) {
        // Volumes come first, then tables, then plain holders, in both directions. Presence is
        // tested before less(), so descending does not bring unlettered volumes forward. Two
        // volumes without a value each precede the other, as do two tables, so this is no strict
        // ordering for std::sort; the later one inserted goes in front.
        case holder_query::kByLetterOrNumber:
            if (a.is_volume()) {
                if (!b.is_volume())
                    return true;
                const sort_value vb = value_of(query, b);
                if (!vb.present)
                    return true;
                const sort_value va = value_of(query, a);
                return va.present && less(query, va.value, vb.value);
            }
            if (a.is_table())
                return !b.is_volume();
            return b.is_plain();
        case holder_query::kByOrder:
            if (!a.is_plain())
                return b.is_plain() || less(query, a.order(), b.order());
            return b.is_plain();
        case holder_query::kByStart:
            return less(query, a.start(), b.start());
        case holder_query::kBySize:
            if (a.size() != b.size())
                return less(query, a.size(), b.size());
            return less(query, a.start(), b.start());
        default:
            return false;
    }
}

void insert(const holder_query& query, holder& h) {
    holder** link = &g_head;
    while (*link != nullptr) {
        holder& other = **link;
        // Holders of other disks are stepped over, so the first holder of a disk goes to the end
        // of the whole list.
        if (other.disk() == h.disk() && precedes(query, h, other))
            break;
        link = &other.query_link;
    }
    h.query_link = *link;
    *link = &h;
}

}  // namespace

void da_set_holder_query(const holder_query* query) {
    if (query == nullptr)
        g_query.reset();
    else
        g_query = *query;
    // Cleared here because the refresh returns early without a record and would leave the old list
    // standing.
    g_head = nullptr;
    g_count = 0;
    da_refresh_holder_query();
}

void da_refresh_holder_query() {
    if (!g_query)
        return;
    // Holders left out keep their old query_link, so the links mean something only when followed
    // from the head.
    g_head = nullptr;
    g_count = 0;
    const holder_query& query = *g_query;
    for (holder* h = da_next_holder(nullptr); h != nullptr; h = da_next_holder(h)) {
        if (!selected(query, *h))
            continue;
        ++g_count;
        if (query.sort_key != holder_query::kCountOnly)
            insert(query, *h);
    }
}

holder* da_holder_query(uint32_t* count) {
    if (count != nullptr)
        *count = g_count;
    return g_head;
}
