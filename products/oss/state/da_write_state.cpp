// The writer of the operation state text. The disk and partition lines describe the disks as
// they are before any pending operation (the journal is undone while they are written), so that
// a reader that has just rescanned the real disks recognises every object.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/types/da_ids.h"
#include "products/oss/state/da_state_coding.h"
#include "products/oss/state/da_state_names.h"
#include "products/oss/state/da_state_text.h"
#include "products/oss/state/da_state_walk.h"

namespace {

// The largest 64-bit value has 20 digits, so the 24 bytes hold it with its terminator.
void append_number(std::string& out, uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    out += buffer;
}

void append_line(std::string& out, const char* keyword) {
    out += keyword;
    out += '\n';
}

void append_line(std::string& out, const char* keyword, uint64_t value) {
    out += keyword;
    out += ' ';
    append_number(out, value);
    out += '\n';
}

// Gives a '*' for a value that is no ASCII letter, such as 0, so the field is never blank and the
// fields after it keep their place. Case is kept: 'c' stays 'c'.
[[nodiscard]] char letter_field(uint8_t letter) {
    const bool ascii = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return ascii ? static_cast<char>(letter) : '*';
}

// E: 0 without a file-system record; bit 1 when the record holds no error. The layer keeps no
// pending refresh for a record of its own (it refreshes on every read), so bit 0 is not written.
[[nodiscard]] uint32_t fs_state(const holder& h) {
    const virt_fs* fs = holder_fs(h);
    if (fs == nullptr || fs->fs_record == nullptr)
        return 0;
    return fs->params.error.IsEmpty() ? 2u : 0u;
}

// The id comes first and letter, flags and file-system state come last on both kinds of line.
// Between them a volume has the 16 bytes of its GUID, and a plain partition has type, start and
// size. With volume_disk set the GUID must not be null; append_disk sees to that.
void append_partition(std::string& out, partition_holder& p, bool volume_disk) {
    append_number(out, p.id());
    if (volume_disk) {
        out += ' ';
        da_append_letters(out, p.volume_guid(), 16);
    } else {
        out += ' ';
        append_number(out, p.type());
        out += ' ';
        append_number(out, p.start());
        out += ' ';
        append_number(out, p.size());
    }
    out += ' ';
    out += letter_field(p.assigned_letter());
    out += ' ';
    append_number(out, da_state_volume_flags(p));
    out += ' ';
    append_number(out, fs_state(p));
    out += '\n';
}

void append_disk(std::string& out, stddisk& disk) {
    const bool volume_disk = da_state_is_volume_disk(disk);
    if (volume_disk) {
        out += "easy_volumes ";
        append_number(out, disk.serial_id());
        out += " \n";
    } else {
        out += "disk ";
        append_number(out, disk.serial_id());
        out += ' ';
        append_number(out, disk.GetSectorSize());
        out += ' ';
        append_number(out, mbr_adler32(&disk));
        out += '\n';
    }
    // Flags alone do not prove a volume, since a holder without a volume handler reports 2; hence
    // the separate test of volume().
    table_holder* root = disk.current_root();
    if (!volume_disk && root != nullptr && da_state_volume_flags(*root) != 0 &&
        root->volume() != nullptr)
        append_line(out, "lock_mbr");
    for (partition_holder* p : da_state_partitions(disk)) {
        // A volume's line is built from its GUID, so one without a GUID gets no line.
        if (volume_disk && p->volume_guid() == nullptr)
            continue;
        append_partition(out, *p, volume_disk);
    }
}

// Counts the units before the terminating zero. The text must not be null; append_command tests
// that first.
[[nodiscard]] size_t unit_count(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Writes one line: the command's name and, unless its kind is kNone, a space and the argument in
// the form its kind asks for. The name is looked up before anything is appended, so an entry that
// is left out leaves no partial line.
void append_command(std::string& out, const da_journal_entry& entry) {
    const char* name = da_command_name_of(entry.command);
    // The journal keeps a few ids the text has no name for; they cannot be carried.
    if (name == nullptr)
        return;
    out += name;
    const uint32_t id = entry.command;
    if (da_state_argument_of(id) == da_state_argument::kNone) {
        out += '\n';
        return;
    }
    out += ' ';
    // The argument is a plain integer that holds an address for the text, label and sized-block
    // kinds. For the other kinds this pointer is formed but never read through.
    const auto* block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(entry.argument));
    switch (da_state_argument_of(id)) {
        case da_state_argument::kText: {
            const auto* text = reinterpret_cast<const char16_t*>(block);
            // A null text still gives a complete line, with nothing after the space; the two block
            // kinds below do the same.
            if (text != nullptr)
                da_append_unit_letters(out, text, unit_count(text));
            break;
        }
        // A label is taken as 64 bytes whatever it contains, so the block must be at least that
        // long.
        case da_state_argument::kLabel:
            if (block != nullptr)
                da_append_letters(out, block, 64);
            break;
        case da_state_argument::kSizedBlock:
            if (block != nullptr) {
                // The block opens with its length, low byte first. The count runs from the start
                // of the block and so covers these four bytes too: 0C 00 00 00 gives 12, the
                // length itself and eight bytes after it.
                const uint32_t length = uint32_t{block[0]} | uint32_t{block[1]} << 8 |
                                        uint32_t{block[2]} << 16 | uint32_t{block[3]} << 24;
                da_append_letters(out, block, length);
            }
            break;
        case da_state_argument::kCommandId: {
            const char* command = da_command_name_of(static_cast<uint32_t>(entry.argument));
            // A fixed word stands in for an id without a name, so the argument is not left blank;
            // the file-system case does the same with "none".
            out += command != nullptr ? command : "unknown";
            break;
        }
        case da_state_argument::kFsCode: {
            const char* fs = da_fs_name_of(static_cast<uint32_t>(entry.argument));
            out += fs != nullptr ? fs : "none";
            break;
        }
        default:
            append_number(out, entry.argument);
    }
    out += '\n';
}

}  // namespace

// Chooses the computer, tries the journal, then writes the text with the journal undone. Nothing
// is appended to text before the last error return, so a failing call leaves the caller's string
// as it was.
int da_write_state(std::string& text, bool keep) {
    da_journal_drop_redo();
    da_undo_redo(false, true, 0);

    // The computer whose volumes are taken; a second one ends the call.
    da_computer* chosen = nullptr;
    for (da_computer* c = da_next_computer(nullptr); c != nullptr; c = da_next_computer(c)) {
        if (is_archive_computer(c))
            continue;
        for (stddisk* d : da_state_disks(*c))
            for (partition_holder* p : da_state_partitions(*d)) {
                // The null test is needed beside the flags, which are 2 without a volume handler.
                if (p->volume() == nullptr || da_state_volume_flags(*p) == 0)
                    continue;
                // Several volumes on one computer are fine; the first one found on another
                // computer ends the search.
                if (chosen != nullptr && chosen != c)
                    return kDaStateTwoComputers;
                chosen = c;
            }
    }
    // Without a volume to decide it, the local computer is taken.
    if (chosen == nullptr)
        chosen = da_local_computer();
    if (chosen == nullptr)
        return kDaStateNoComputer;

    // The journal is replayed once as a trial. If it ends in this error, the disks are rescanned
    // and no text is made; otherwise it is undone again, because the disk lines below must show
    // the earlier state.
    da_undo_redo(true, true, 0);
    if (da_get_value(da::DAV_LAST_ERROR) == 20) {
        da_rescan();
        return kDaStateInconsistent;
    }
    da_undo_redo(false, true, 0);

    append_line(text, "[state]");
    append_line(text, "version", kDaStateVersion);
    append_line(text, "id_new", da_saved_id_counter());
    append_line(text, "computer", chosen->computer_id());
    for (stddisk* d : da_state_disks(*chosen))
        append_disk(text, *d);
    text += "trace ";
    append_number(text, da_get_value(da::DAV_BOOT_STATE_A));
    text += ' ';
    append_number(text, da_get_value(da::DAV_BOOT_STATE_B));
    text += '\n';
    append_line(text, "[commands]");
    // The commands go out in journal order, first to last, though their effects are undone at this
    // moment.
    for (da_journal_entry* e = da_journal_first(); e != nullptr; e = e->next)
        append_command(text, *e);
    append_line(text, "commit");

    // The text is complete here, so dropping the verify sections cannot change it. With keep the
    // journal is replayed, which puts the pending operations back; without it the disks are
    // rescanned.
    if (keep) {
        da_journal_drop_verify_sections();
        da_undo_redo(true, true, 0);
    } else {
        da_rescan();
    }
    return kDaStateOk;
}
