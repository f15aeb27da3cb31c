/*
 * Weighs disk operations and keeps their records in one process-wide linked list. The cost
 * function reduces each snapshot to a few sector figures, lets the operation kind decide how many
 * sectors fall on each disk, and divides the bytes by the disks' rates. Adding a record computes
 * this cost, moves the snapshots into the record and appends it. The list owns its records and
 * frees them with their snapshots.
 */
#include "disk_admin/ops/op_records.h"

#include <algorithm>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/util/linked_list.h"
#include "disk_admin/volume/vol_handler.h"

namespace {

// A difference of sector counts, 0 where a damaged record would make it negative.
uint64_t minus(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// A divisor of the cost: a rate or a sum that is 0 counts as 1.
uint64_t divisor(uint64_t value) {
    return value == 0 ? 1 : value;
}

// Twice the extended tables of the snapshot's disk: each is read and written.
uint64_t tables_of(const da_holder_snapshot* s) {
    const stddisk* disk = s != nullptr ? s->disk() : nullptr;
    if (disk == nullptr)
        return 0;
    uint64_t tables = 0;
    for (const holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
        // A table without a parent is left out: two tables below a top-level one give 2 × 2 = 4.
        if (h->is_table() && h->parent() != nullptr)
            ++tables;
    }
    return 2 * tables;
}

// The figures of one snapshot; all 0 without one.
struct side {
    uint64_t tables = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t fs = 0;
    uint64_t cluster_free = 0;   // cluster sectors × free clusters
    uint64_t cluster_total = 0;  // cluster sectors × total clusters
    // These defaults also serve a snapshot without a disk. At 1 byte per second, sectors charged
    // to such a side weigh very heavily, but the divisions stay defined.
    uint64_t sector = 512;
    uint64_t rate = 1;
    const stddisk* disk = nullptr;
    bool known = false;
};

side figures(const da_holder_snapshot* s) {
    side f;
    if (s == nullptr)
        return f;
    // From here the snapshot must hold a copy, since start and size are read through it unchecked.
    f.known = true;
    f.tables = tables_of(s);
    f.start = s->copy->start();
    f.size = s->copy->size();
    f.fs = s->params.fsSize;
    f.cluster_free = uint64_t{s->params.blockSize} * s->params.freeBlocks;
    f.cluster_total = uint64_t{s->params.blockSize} * s->params.blockCount;
    f.disk = s->disk();
    if (f.disk != nullptr) {
        f.sector = f.disk->GetSectorSize();
        f.rate = divisor(f.disk->bytes_per_second());
    }
    return f;
}

// Sectors of the first range that the second does not cover, when both lie on one disk and
// meet: the part that must really be moved.
bool overlap_correction(const side& moved, const side& after, uint64_t* result) {
    if (moved.disk == nullptr || moved.disk != after.disk || moved.fs == 0 || after.fs == 0)
        return false;
    // Both ends are inclusive, hence the check for empty file systems above. For 100 sectors moved
    // from 0 and an after range of 50 at 80, the common part is 80 to 99 and the result is 100 +
    // 80 − 99 − 1 = 80.
    const uint64_t moved_last = moved.start + moved.fs - 1;
    const uint64_t after_last = after.start + after.fs - 1;
    const uint64_t high_start = std::max(after.start, moved.start);
    const uint64_t low_last = std::min(moved_last, after_last);
    if (high_start > low_last)
        return false;
    *result = moved.fs + high_start - low_last - 1;
    return true;
}

}  // namespace

// The kind fills in sector counts: R and M for the before disk, G and F for the third, d and l at
// the after disk's rate, and X at the rate in the backup option word. R, G and l count plainly; M,
// F, d and X weigh 1000 times as much.
uint64_t da_operation_cost(uint32_t kind, const da_holder_snapshot* before,
                           const da_holder_snapshot* after, const da_holder_snapshot* third,
                           uint64_t amount, uint32_t flag, uint32_t backup_option_word) {
    const side a = figures(after);
    const side b = figures(before);
    const side c = figures(third);
    // An after side with no file-system code or with an error has no usable figures, unless the
    // flag is set. Whole partition sizes then replace the used sectors, on the before side too.
    const bool unknown_a = after != nullptr && flag == 0 &&
                           (after->params.fsType == 0 || !after->params.error.IsEmpty());
    const uint64_t used_a = minus(a.fs, a.cluster_free);
    const uint64_t used_b = unknown_a ? b.size : minus(b.fs, b.cluster_free);
    const uint64_t slack_b = minus(b.size, b.cluster_total);
    const uint64_t used_c = minus(c.fs, c.cluster_free);
    const uint64_t e = (unknown_a ? 137 : used_a) + a.tables;
    const uint64_t l0 = unknown_a ? a.size : used_a;
    // L0 and l0 differ only in case: l0 belongs to the after side, L0 to the before side, where a
    // given amount replaces the used sectors.
    const uint64_t L0 = amount != 0 ? amount : used_b;

    uint64_t R = 0, M = 0, G = 0, F = 0, d = 0, l = 0, X = 0;
    switch (kind) {
        case 2:
            d = 1;
            l = 1;
            break;
        case 8:
            if (amount != 0) {
                // The overhead grows with the number of times the amount fills the free clusters.
                // With amount 1000, 600 used, 400 free and no tables or third snapshot: 1000 + 60
                // × (2 + 1) / 2 = 1090.
                const uint64_t T =
                    amount + (b.tables + used_b / 10 + c.tables + used_c / 10) *
                                 (amount / divisor(b.cluster_free + c.cluster_free) + 1) / 2;
                R = M = G = F = T;
            } else {
                uint64_t ob = used_b, oc = used_c;
                const bool first = a.known && overlap_correction(b, a, &ob);
                const bool second = overlap_correction(c, a, &oc);
                if (!first)
                    ob = used_b;
                if (!second)
                    oc = used_c;
                const uint64_t O = (first ? ob : l0) + (second ? oc : 0);
                // At least a tenth of the used sectors is charged however much the ranges overlap:
                // 600 used with 20 uncovered gives 60, not 20.
                R = b.tables + std::max(std::min(used_b, ob), used_b / 10);
                M = b.tables;
                G = c.tables + std::max(std::min(used_c, oc), used_c / 10);
                F = c.tables;
                d = a.tables;
                // For an after side with known figures e is at least l0 and decides the maximum,
                // so O matters only when they are unknown.
                l = a.tables + std::max(std::max(std::min(l0, O), l0 / 10), e);
            }
            break;
        case 10:
            R = used_b;
            G = used_c;
            d = a.tables;
            l = a.tables + l0;
            break;
        case 12:
            d = a.tables;
            l = e;
            break;
        case 96:
            R = M = b.tables;
            d = a.tables;
            l = e;
            break;
        case 121:
            d = l = a.tables + 1;
            break;
        case 13:
        case 59:
        case 63:
        case 87:
        case 93:
            R = M = b.tables;
            break;
        case 40:
            l = uint64_t{flag} * (amount + 1) + 1;
            break;
        case 44:
            R = L0;
            break;
        case 46:
            R = 63;
            d = 1;
            l = 63;
            break;
        case 62:
            l = 1;
            break;
        case 81: {
            // The comparison keeps the unsigned subtraction from wrapping and cw at 1 or more, as
            // it divides the amount: 4000 free and 1000 slack leave 1000.
            const uint64_t cw = b.cluster_free > 3 * slack_b ? b.cluster_free - 3 * slack_b : 1;
            const uint64_t W = (2 * ((b.tables + used_b / 20) * (amount / cw + 1)) + 2 * amount) &
                               ((1ull << 33) - 1);
            R = M = W;
            break;
        }
        case 91:
            M = b.size * flag;
            break;
        case 95:
            R = used_b;
            l = l0;
            break;
        case 128:
        case 131:
            R = L0;
            X = L0;
            break;
        default:
            break;
    }
    // Each term is divided on its own and loses its fraction, so multiplying comes first. At
    // 1000000 bytes per second, 10000 sectors of 512 bytes give 5 in R but 5120 in M.
    const uint64_t cost = b.sector * R / b.rate + 1000 * b.sector * M / b.rate +
                          c.sector * G / c.rate + 1000 * c.sector * F / c.rate +
                          1000 * b.sector * d / a.rate + b.sector * l / a.rate +
                          1000 * b.sector * X / divisor(backup_option_word);
    return cost == 0 ? 1 : cost;
}

uint32_t da_operation_list::count() const {
    uint32_t n = 0;
    for (const da_operation_record* r = first_; r != nullptr; r = r->next)
        ++n;
    return n;
}

void da_operation_list::append(da_operation_record* record) {
    da_list::link_after<da_operation_record, &da_operation_record::next,
                        &da_operation_record::prev>(first_, last_, record, last_);
}

// The record must be in this list and is freed here, so a caller walking the list has to read its
// next pointer beforehand. The shared cursor is cleared first if it points at the record.
void da_operation_list::delete_record(da_operation_record* record) {
    if (da_run_words().record_cursor == record)
        da_run_words().record_cursor = nullptr;
    da_list::unlink<da_operation_record, &da_operation_record::next, &da_operation_record::prev>(
        first_, last_, record);
    delete_snapshot(record->source);
    delete_snapshot(record->target);
    delete_snapshot(record->third);
    delete record;
}

void da_operation_list::clear() {
    // Each deletion moves first_ on, which ends the loop.
    while (first_ != nullptr)
        delete_record(first_);
}

da_operation_list& da_operation_records() {
    static da_operation_list list;
    return list;
}

da_operation_record* da_add_operation_record(uint32_t kind,
                                             std::unique_ptr<da_holder_snapshot> source,
                                             std::unique_ptr<da_holder_snapshot> target,
                                             std::unique_ptr<da_holder_snapshot> third,
                                             uint64_t amount, uint32_t flag) {
    auto* record = new da_operation_record;
    record->kind = kind;
    // The cost has to be computed before the moves below, which leave these pointers null. Source
    // and target act as the before and after sides.
    record->cost = da_operation_cost(kind, source.get(), target.get(), third.get(), amount, flag,
                                     da_run_words().backup.option_word);
    record->source = std::move(source);
    record->target = std::move(target);
    record->third = std::move(third);
    record->extra = flag;
    record->ignore_count = da_volume_ignore_counters().kept_in_ignore_all;
    da_operation_records().append(record);
    return record;
}
