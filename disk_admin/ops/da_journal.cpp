/*
 * Keeps the journal as one doubly linked list in a static object, with the undo and replay
 * positions as pointers into that list. Appending, inserting and deleting keep both ends and the
 * neighbour links in step, and the clearing, coalescing and redo-dropping paths delete through
 * da_journal_delete_entry, so owned arguments are released there. A new command either goes to the
 * tail, possibly replacing an earlier equal one, or lands in front of the entry being replayed.
 */
#include "disk_admin/ops/da_journal.h"

#include <cstdlib>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/types/da_ids.h"

using namespace da;

namespace {

// The selection command that a coalescing command repeats on, 0 for the others.
uint32_t coalescing_selection(uint32_t command) {
    // The label command is also in da_journal_owns_argument, so coalescing it away frees the
    // earlier text block.
    switch (command) {
        case DAC_SET_ACTIVE:
        case DAC_SET_HIDDEN:
        case DAC_SET_VOLUME_LABEL:
        case DAC_SET_PARTITION_TYPE:
        case DAC_MOVE_TABLE_ENTRY:
            return DAC_SELECT_PARTITION;
        case DAC_SET_DISK_ATTRIBUTE:
            return DAC_SELECT_DISK;
        default:
            return 0;
    }
}

struct journal {
    da_journal_entry* first = nullptr;
    da_journal_entry* last = nullptr;
    da_journal_entry* undo_position = nullptr;
    da_journal_entry* replaying = nullptr;
    uint32_t next_serial = 0;

    // Runs at program exit, so leftover entries still free their blocks and release their
    // user-interface operations then.
    ~journal() { da_journal_clear(); }
};

journal& the_journal() {
    static journal j;
    return j;
}

}  // namespace

bool da_journal_owns_argument(uint32_t command) {
    switch (command) {
        case DAC_QUEUE_FILE_REPLACEMENT_FIRST:
        case DAC_QUEUE_FILE_REPLACEMENT_LAST:
        case DAC_SET_VOLUME_LABEL:
        case DAC_MRG_PARAM_FIRST:
        case DAC_MRG_PARAM_FIRST + 1:
        case DAC_SPLIT_PARAM_FIRST:
        case DAC_SPLIT_PARAM_LAST:
        case DAC_SPLIT_PARAM_2_FIRST:
        case DAC_OPT_LABEL:
            return true;
        default:
            return false;
    }
}

void* da_block_alloc(size_t size) {
    // A size of zero asks for one byte, because malloc(0) may answer null, which would look like a
    // failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void da_block_free(void* block) {
    std::free(block);
}

uint32_t da_journal_push(uint32_t command, uint64_t argument) {
    journal& j = the_journal();
    auto* entry = new da_journal_entry;
    entry->command = command;
    entry->argument = argument;
    entry->serial = j.next_serial++;
    entry->prev = j.last;
    if (j.last != nullptr)
        j.last->next = entry;
    else
        j.first = entry;
    j.last = entry;
    return entry->serial;
}

void da_journal_delete_entry(da_journal_entry* entry) {
    journal& j = the_journal();
    // When the last entry goes, next is null, which leaves the journal with nothing undone.
    if (j.undo_position == entry)
        j.undo_position = entry->next;
    // Clearing this keeps da_journal_insert from linking in front of a freed entry; a later insert
    // appends instead.
    if (j.replaying == entry)
        j.replaying = nullptr;
    if (entry->prev != nullptr)
        entry->prev->next = entry->next;
    else
        j.first = entry->next;
    if (entry->next != nullptr)
        entry->next->prev = entry->prev;
    else
        j.last = entry->prev;
    // The release needs the entry's command, serial and argument, so it comes before the delete.
    if (entry->command == DAC_UI_OPERATION)
        da_release_ui_operation(reinterpret_cast<void*>(uintptr_t{entry->serial}));
    else if (da_journal_owns_argument(entry->command))
        da_block_free(reinterpret_cast<void*>(static_cast<uintptr_t>(entry->argument)));
    delete entry;
}

void da_journal_clear() {
    journal& j = the_journal();
    while (j.last != nullptr)
        da_journal_delete_entry(j.last);
    j.undo_position = nullptr;
}

da_journal_entry* da_journal_first() {
    return the_journal().first;
}

da_journal_entry* da_journal_last() {
    return the_journal().last;
}

uint32_t da_journal_length() {
    uint32_t n = 0;
    for (const da_journal_entry* e = the_journal().first; e != nullptr; e = e->next)
        ++n;
    // Counts undone entries and markers too, by walking the whole list.
    return n;
}

da_journal_entry* da_journal_undo_position() {
    return the_journal().undo_position;
}

void da_journal_set_undo_position(da_journal_entry* entry) {
    the_journal().undo_position = entry;
}

uint32_t da_journal_append(uint32_t command, uint64_t argument) {
    journal& j = the_journal();
    const uint32_t selection = coalescing_selection(command);
    da_journal_entry* trailing = j.last;
    if (selection != 0 && trailing != nullptr && trailing->command == selection) {
        da_journal_entry* earlier = trailing->prev;
        // A single marker is stepped over; with two in a row the second is taken as the earlier
        // command and nothing coalesces.
        if (earlier != nullptr && earlier->command == DAC_NOP)
            earlier = earlier->prev;
        da_journal_entry* leading = earlier != nullptr ? earlier->prev : nullptr;
        if (earlier != nullptr && earlier->command == command && leading != nullptr &&
            leading->command == selection && leading->argument == trailing->argument) {
            // With select P, 87 A, marker, select P in the journal, a new 87 B cuts from 87 A to
            // the end. The first select P stays, and the push below gives select P, 87 B.
            j.undo_position = earlier;
            da_journal_drop_redo();
        }
    }
    return da_journal_push(command, argument);
}

uint32_t da_journal_insert(uint32_t command, uint64_t argument) {
    journal& j = the_journal();
    da_journal_entry* before = j.replaying;
    if (before == nullptr)
        return da_journal_push(command, argument);
    auto* entry = new da_journal_entry;
    entry->command = command;
    entry->argument = argument;
    entry->serial = j.next_serial++;
    // Successive inserts keep their call order: A then B before entry X gives A, B, X. The tail
    // never changes here, since X follows the new entry.
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev != nullptr)
        before->prev->next = entry;
    else
        j.first = entry;
    before->prev = entry;
    return entry->serial;
}

void da_journal_drop_redo() {
    journal& j = the_journal();
    da_journal_entry* from = j.undo_position;
    if (from != nullptr) {
        // Deletes from the tail backwards, so the undo position stays on its entry until that
        // entry itself goes.
        while (j.last != nullptr) {
            da_journal_entry* last = j.last;
            da_journal_delete_entry(last);
            if (last == from)
                break;
        }
    }
    j.undo_position = nullptr;
}

da_journal_entry* da_journal_replaying() {
    return the_journal().replaying;
}

void da_journal_set_replaying(da_journal_entry* entry) {
    the_journal().replaying = entry;
}
