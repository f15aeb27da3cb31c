// The reader of the operation state text: rescans the layer, finds the text's disks and
// partitions again by content, gives them the ids the text was written with and replays the
// commands through da_set_value, so that the journal is rebuilt as the user built it.
#include <cstring>
#include <map>
#include <vector>

#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/volume_locks.h"
#include "products/oss/state/da_state_coding.h"
#include "products/oss/state/da_state_names.h"
#include "products/oss/state/da_state_text.h"
#include "products/oss/state/da_state_walk.h"

namespace {

// What the reader knows of a disk from before the identities were reset.

struct disk_memory {
    uint32_t old_serial = 0;
    uint32_t checksum = 0;
};

struct reader {
    da_state_tokenizer tokens;
    Common::Error& error;
    std::map<stddisk*, disk_memory> disks;
    std::vector<holder*> to_lock;
    da_computer* computer = nullptr;
    stddisk* disk = nullptr;
    bool version_seen = false;
    uint64_t id_new = 0;
    bool id_new_seen = false;

    reader(const char* text, Common::Error& out) : tokens(text), error(out) {}

    [[nodiscard]] bool cancelled() const { return da_manager().cancel.load() != 0; }

    void reset_identities() {
        for (da_computer* c = da_next_computer(nullptr); c != nullptr; c = da_next_computer(c)) {
            c->set_computer_id(0);
            for (stddisk* d : da_state_disks(*c)) {
                disk_memory memory;
                memory.old_serial = d->serial_id();
                if (!is_archive_computer(c) && !da_state_is_volume_disk(*d))
                    memory.checksum = mbr_adler32(d);
                disks[d] = memory;
                d->set_serial_id(0);
                for (partition_holder* p : da_state_partitions(*d))
                    p->set_id(0);
            }
        }
    }

    // "disk" and "easy_volumes": the first matching disk without an id takes S. Of several
    // matching disks (blank or cloned ones) the one that carried S before the reset does; when
    // none did the line names no disk for certain.
    [[nodiscard]] int match_disk(bool volume_disk) {
        const char* token = tokens.next();
        if (token == nullptr)
            return kDaStateEndOfText;
        const uint64_t serial = da_parse_number(token);
        uint64_t sector_size = 0;
        uint64_t checksum = 0;
        if (!volume_disk) {
            if ((token = tokens.next()) == nullptr)
                return kDaStateEndOfText;
            sector_size = da_parse_number(token);
            if ((token = tokens.next()) == nullptr)
                return kDaStateEndOfText;
            checksum = da_parse_number(token);
        }
        if (serial == 0 || serial > UINT32_MAX)
            return kDaStateCorrupted;
        disk = nullptr;
        if (computer == nullptr)
            return kDaStateOk;
        std::vector<stddisk*> candidates;
        for (stddisk* d : da_state_disks(*computer)) {
            if (d->serial_id() == serial)
                return kDaStateCorrupted;
            if (d->serial_id() != 0 || is_archive_computer(computer))
                continue;
            if (volume_disk ? da_state_is_volume_disk(*d)
                            : !da_state_is_volume_disk(*d) && d->GetSectorSize() == sector_size &&
                                  disks[d].checksum == checksum)
                candidates.push_back(d);
        }
        if (candidates.empty())
            return kDaStateOk;
        stddisk* match = candidates.front();
        if (candidates.size() > 1) {
            match = nullptr;
            for (stddisk* d : candidates)
                if (disks[d].old_serial == serial)
                    match = d;
            if (match == nullptr)
                return kDaStateCorrupted;
        }
        match->set_serial_id(static_cast<uint32_t>(serial));
        disk = match;
        return kDaStateOk;
    }

    [[nodiscard]] int read_partition(const char* first) {
        const uint64_t id = da_parse_number(first);
        const bool volume_disk = disk != nullptr && da_state_is_volume_disk(*disk);
        uint8_t guid[16] = {};
        uint64_t type = 0, start = 0, size = 0;
        const char* token = nullptr;
        if (volume_disk) {
            if ((token = tokens.next()) == nullptr)
                return kDaStateEndOfText;
            if (!da_decode_letters(token, guid, 16))
                return kDaStateCorrupted;
        } else {
            uint64_t* fields[3] = {&type, &start, &size};
            for (uint64_t* field : fields) {
                if ((token = tokens.next()) == nullptr)
                    return kDaStateEndOfText;
                *field = da_parse_number(token);
            }
        }
        if ((token = tokens.next()) == nullptr)
            return kDaStateEndOfText;
        const char letter = token[0];
        if ((token = tokens.next()) == nullptr)
            return kDaStateEndOfText;
        const uint64_t volume_flags = da_parse_number(token);
        if ((token = tokens.next()) == nullptr)
            return kDaStateEndOfText;
        const uint64_t fs_state = da_parse_number(token);
        if (id > UINT32_MAX)
            return kDaStateCorrupted;

        const bool lock = volume_flags != 0;
        if (disk == nullptr)
            return lock ? kDaStateNoDisk : kDaStateOk;
        partition_holder* match = nullptr;
        for (partition_holder* p : da_state_partitions(*disk)) {
            if (p->id() != 0)
                continue;
            const bool same =
                volume_disk
                    ? p->volume_guid() != nullptr && std::memcmp(p->volume_guid(), guid, 16) == 0
                    : p->type() == type && p->start() == start && p->size() == size;
            if (same) {
                match = p;
                break;
            }
        }
        if (match == nullptr)
            return lock ? kDaStateNoPartition : kDaStateOk;
        match->set_id(static_cast<uint32_t>(id));
        const bool ascii = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if ((computer->options() & 8) == 0 && letter != '*' && ascii) {
            match->change_letter(static_cast<uint8_t>(letter));
            if (computer == da_local_computer())
                match->set_letter_and_apply(static_cast<uint8_t>(letter), true);
        }
        if (lock)
            to_lock.push_back(match);
        if (virt_fs* fs = holder_fs(*match); fs != nullptr && (fs_state & 1) != 0)
            refresh.push_back({match, (fs_state & 2) != 0});
        return kDaStateOk;
    }

    struct pending_refresh {
        holder* h;
        bool clean_when_written;
    };
    std::vector<pending_refresh> refresh;

    // The matching section up to "[commands]".
    [[nodiscard]] int read_state() {
        for (;;) {
            const char* token = tokens.next();
            if (token == nullptr)
                return kDaStateEndOfText;
            if (std::strcmp(token, "version") == 0) {
                if ((token = tokens.next()) == nullptr)
                    return kDaStateEndOfText;
                if (da_parse_number(token) != kDaStateVersion)
                    return kDaStateBadVersion;
                version_seen = true;
            } else if (std::strcmp(token, "id_new") == 0) {
                if ((token = tokens.next()) == nullptr)
                    return kDaStateEndOfText;
                id_new = da_parse_number(token);
                id_new_seen = true;
            } else if (std::strcmp(token, "archive") == 0 || std::strcmp(token, "computer") == 0) {
                const bool archive = token[0] == 'a';
                if ((token = tokens.next()) == nullptr)
                    return kDaStateEndOfText;
                const uint64_t id = da_parse_number(token);
                computer =
                    archive ? da_next_computer(nullptr, is_archive_computer) : da_local_computer();
                disk = nullptr;
                if (computer != nullptr)
                    computer->set_computer_id(static_cast<uint32_t>(id));
            } else if (std::strcmp(token, "disk") == 0 || std::strcmp(token, "easy_volumes") == 0) {
                if (const int r = match_disk(token[0] == 'e'); r != kDaStateOk)
                    return r;
            } else if (std::strcmp(token, "lock_mbr") == 0) {
                if (disk == nullptr)
                    return kDaStateNoDisk;
                if (holder* root = disk->current_root())
                    to_lock.push_back(root);
            } else if (std::strcmp(token, "trace") == 0) {
                const char* a = tokens.next();
                if (a == nullptr)
                    return kDaStateEndOfText;
                const uint64_t disk_value = da_parse_number(a);
                const char* b = tokens.next();
                if (b == nullptr)
                    return kDaStateEndOfText;
                const uint64_t sector_value = da_parse_number(b);
                (void)da_set_value(da::DAC_SET_BOOT_STATE_A, disk_value);
                (void)da_set_value(da::DAC_SET_BOOT_STATE_B, sector_value);
            } else if (std::strcmp(token, "[commands]") == 0) {
                return version_seen ? kDaStateOk : kDaStateBadVersion;
            } else {
                if (const int r = read_partition(token); r != kDaStateOk)
                    return r;
            }
        }
    }

    // A block argument decoded from its token into a new block for the layer, or a result.
    [[nodiscard]] int decode_argument(uint32_t id, const char* token, uint64_t& argument) {
        const size_t letters = da_letter_count(token);
        const bool whole = letters == std::strlen(token);
        switch (da_state_argument_of(id)) {
            case da_state_argument::kText: {
                if (!whole || letters % 4 != 0)
                    return kDaStateCorrupted;
                const size_t units = letters / 4;
                auto* text = static_cast<char16_t*>(da_block_alloc((units + 1) * sizeof(char16_t)));
                if (text == nullptr)
                    return kDaStateCorrupted;
                for (size_t i = 0; i < units; ++i) {
                    uint8_t pair[2];
                    // The token's length was checked above: it holds these letters
                    (void)da_decode_letters(token + 4 * i, pair, 2);
                    text[i] = static_cast<char16_t>(pair[0] << 8 | pair[1]);
                }
                text[units] = 0;
                argument = reinterpret_cast<uintptr_t>(text);
                return kDaStateOk;
            }
            case da_state_argument::kLabel: {
                if (!whole || letters != 128)
                    return kDaStateCorrupted;
                auto* block = static_cast<uint8_t*>(da_block_alloc(64));
                if (block == nullptr)
                    return kDaStateCorrupted;
                // The token's length was checked above: it holds these letters
                (void)da_decode_letters(token, block, 64);
                argument = reinterpret_cast<uintptr_t>(block);
                return kDaStateOk;
            }
            case da_state_argument::kSizedBlock: {
                // The length word is the block's first word: the length counts it, and the
                // block is decoded from the token's start.
                uint8_t word[4];
                if (!da_decode_letters(token, word, 4))
                    return kDaStateCorrupted;
                const uint32_t length = uint32_t{word[0]} | uint32_t{word[1]} << 8 |
                                        uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
                if (length < 4 || length > kDaStateBlockCap || !whole ||
                    letters != size_t{length} * 2)
                    return kDaStateCorrupted;
                auto* block = static_cast<uint8_t*>(da_block_alloc(length));
                if (block == nullptr)
                    return kDaStateCorrupted;
                // The token's length was checked above: it holds these letters
                (void)da_decode_letters(token, block, length);
                argument = reinterpret_cast<uintptr_t>(block);
                return kDaStateOk;
            }
            case da_state_argument::kCommandId:
                argument = da_command_id_of(token);
                return kDaStateOk;
            case da_state_argument::kFsCode:
                argument = da_fs_code_of(token);
                return kDaStateOk;
            default:
                argument = da_parse_number(token);
                return kDaStateOk;
        }
    }

    // A replay stopped part-way: a verify section it opened ends, or every later command would
    // only be compared with the disks; the layer is read again, so nothing of the text stays.
    static void abandon() {
        if (da_api_state().verify != 0)
            (void)da_set_value(da::DAC_VERIFY_MODE, 0);
        da_rescan();
    }

    [[nodiscard]] int replay() {
        da_rescan_holders();
        if (id_new_seen) {
            da_set_id_counter(static_cast<uint32_t>(id_new));
            da_save_id_counter();
        }
        for (holder* h : to_lock) {
            if (!da_lock_partition_volume(*h, 1, false)) {
                release_all_volumes(1);
                return kDaStateNoLock;
            }
            if (cancelled()) {
                release_all_volumes(1);
                return kDaStateCancelled;
            }
        }
        for (const pending_refresh& r : refresh) {
            virt_fs* fs = holder_fs(*r.h);
            if (fs == nullptr)
                continue;
            const Common::Error failure = fs->update_fs_info(2, nullptr);
            if (cancelled())
                return kDaStateCancelled;
            if (!failure.IsEmpty() && r.clean_when_written) {
                error = failure;
                return kDaStateFsError;
            }
        }
        const uint64_t saved_tmp = da_get_value(da::DAV_MODEL_ONLY);
        (void)da_set_value(da::DAC_MODEL_ONLY, 0);
        for (;;) {
            const char* token = tokens.next();
            if (token == nullptr)
                return kDaStateEndOfText;
            if (std::strcmp(token, "commit") == 0) {
                (void)da_set_value(da::DAC_MODEL_ONLY, saved_tmp);
                da_journal_drop_verify_sections();
                return kDaStateOk;
            }
            const uint32_t id = da_command_id_of(token);
            if (!da_state_replayable(id)) {
                abandon();
                return kDaStateCorrupted;
            }
            uint64_t argument = 0;
            if (da_state_argument_of(id) != da_state_argument::kNone) {
                if ((token = tokens.next()) == nullptr)
                    return kDaStateEndOfText;
                if (const int r = decode_argument(id, token, argument); r != kDaStateOk) {
                    abandon();
                    return r;
                }
            }
            (void)da_set_value(id, argument);
            if (da_get_value(da::DAV_LAST_ERROR) == 20) {
                abandon();
                return kDaStateInconsistent;
            }
            if (cancelled()) {
                abandon();
                return kDaStateCancelled;
            }
        }
    }
};

}  // namespace

bool da_state_replayable(uint32_t id) {
    if (id >= 23 && id <= 34)
        return false;
    if (id >= 125 && id <= 178 && id != 137)
        return false;
    // A number from the text may not stand for an object or a text the layer reads through:
    // such commands are journaled in other forms (find_dir as id, the object paths as
    // selections), so a text holding one is made up. The blocks and texts the text itself
    // carries are decoded into new blocks; the user-interface handles (68, 89) are only handed
    // back to the user interface.
    if (da_journal_owns_argument(id) || id == 68 || id == 89)
        return true;
    return !da_command_needs_pointer(id);
}

int da_read_state(const char* text, Common::Error& error) {
    error = da_manager().error_record;
    if (text == nullptr)
        return kDaStateNoText;
    da_rescan();
    reader r(text, error);
    for (;;) {
        const char* token = r.tokens.next();
        if (token == nullptr)
            return kDaStateEndOfText;
        if (std::strcmp(token, "[state]") == 0)
            break;
    }
    r.reset_identities();
    da_progress_counters()->done = 0;
    da_progress_counters()->total = 0;
    if (const int result = r.read_state(); result != kDaStateOk)
        return result;
    return r.replay();
}
