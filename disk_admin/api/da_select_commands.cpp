// The selection commands: computer, disk, partition and archive disk, with the disk-walk rule.
// A selection is not checked when it is set; a later command that needs the object looks it up
// again. Pointers given as arguments (a holder of property 60) are compared, never followed,
// until they are found among the layer's holders.
#include <cstring>
#include <string>

#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/archive_facet.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/easy_volumes.h"

using namespace da;

namespace {

constexpr uint32_t kNoArchiveIndex = 0xFFFFFFFF;
constexpr uint32_t kEditedHolder = 1;
constexpr size_t kArchiveNameBytes = 16;

da_operation_manager& manager() {
    return da_manager();
}

template <typename T>
T* pointer(uint64_t argument) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(argument));
}

uint32_t archive_index(const stddisk& disk) {
    const auto* archived = dynamic_cast<const archive_disk*>(&disk);
    return archived != nullptr ? archived->number() : disk.chain_length();
}

// The disk after the given one (the first for null) on the computer (all computers for null)
// that the walk rule does not skip.
stddisk* next_walked_disk(stddisk* disk, const da_computer* computer) {
    stddisk* next = disk;
    for (;;) {
        if (computer != nullptr)
            next = next == nullptr ? computer->first_disk() : next->next_disk();
        else
            next = da_next_disk(next);
        if (next == nullptr || !da_walk_skips(*next))
            return next;
    }
}

// The holder after h over the disks of the computer (all for null) by the walk rule.
holder* next_walked_holder(const holder* h, const da_computer* computer) {
    stddisk* disk = h != nullptr ? h->disk() : nullptr;
    holder* next = h != nullptr ? h->next_holder : nullptr;
    if (disk != nullptr && da_walk_skips(*disk))
        next = nullptr;
    while (next == nullptr) {
        disk = next_walked_disk(disk, computer);
        if (disk == nullptr)
            return nullptr;
        next = disk->holders().first();
    }
    return next;
}

// The holder after h for command 33: the walk of command 18, skipping the holders of every
// disk other than the one command 166 names (its serial id; 0 names none and restricts nothing).
holder* next_space_holder(const holder* h) {
    const uint32_t walked = da_api_state().options.value_166;
    holder* next = next_walked_holder(h, nullptr);
    while (walked != 0 && next != nullptr && da_disk_serial(next->disk()) != walked)
        next = next_walked_holder(next, nullptr);
    return next;
}

void select_disk(stddisk* disk) {
    manager().select_disk(disk);
}

void select_disk_journaled(da_command& c, stddisk* disk) {
    select_disk(disk);
    c.journal_id = DAC_SELECT_DISK;
    c.journal_argument = da_disk_serial(disk);
}

void select_holder(holder* h) {
    manager().select_holder(h);
}

void select_holder_journaled(da_command& c, holder* h) {
    select_holder(h);
    c.journal_id = DAC_SELECT_PARTITION;
    c.journal_argument = h != nullptr ? h->id() : 0;
}

void select_computer_journaled(da_command& c, da_computer* computer) {
    manager().select_computer(computer);
    c.journal_id = DAC_SELECT_COMPUTER;
    c.journal_argument = da_computer_id(computer);
}

// Commands 20 and 70 to 72 after the computer is made.
void take_new_computer(da_command& c, da_computer* computer) {
    if (computer == nullptr) {
        da_set_last_error(kDaNoComputer);
        select_computer_journaled(c, nullptr);
        return;
    }
    da_rescan_file_systems(false, 0);
    select_computer_journaled(c, computer);
}

holder* holder_by_id(uint32_t id) {
    if (id == 0)
        return nullptr;
    if (id == kEditedHolder)
        return manager().edited_holder;
    if (holder* h = da_find_holder(id))
        return h;
    if (holder* h = da_find_holder_in_tables_by_id(id))
        return h;
    return da_find_original_holder(id);
}

holder* holder_of_disk_at_index(const stddisk& disk, uint32_t index) {
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_plain() && !h->is_table() && h->index() == index)
            return h;
    }
    return nullptr;
}

// The partition holder after h in the disk's table tree (the first for null), tables skipped.
holder* next_in_table(stddisk& disk, holder* h) {
    holder* root = disk.current_root();
    if (root == nullptr)
        return nullptr;
    bool passed = h == nullptr;
    holder* found = nullptr;
    for_each_tree_holder(root, [&](holder& each) {
        if (found != nullptr)
            return;
        if (&each == h) {
            passed = true;
            return;
        }
        if (passed && !each.is_table())
            found = &each;
    });
    return found;
}

archive_computer* selected_archive() {
    return dynamic_cast<archive_computer*>(da_selected_computer());
}

uint32_t next_archive_index(const archive_computer& computer, uint32_t current) {
    uint32_t best = kNoArchiveIndex;
    for (const stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk()) {
        const uint32_t index = archive_index(*d);
        if ((current == kNoArchiveIndex || index > current) && best == kNoArchiveIndex)
            best = index;
    }
    return best;
}

// The disk's name as the archive keeps it, cut or zero-filled to 16 bytes.
void archive_name(const stddisk& disk, uint8_t out[kArchiveNameBytes]) {
    std::memset(out, 0, kArchiveNameBytes);
    if (const char* name = disk.display_name())
        std::memcpy(out, name, std::min(std::strlen(name), kArchiveNameBytes));
}

void select_by_path(da_command& c) {
    const auto* path = pointer<const char16_t>(c.argument);
    da_operation_manager& m = manager();
    m.select_computer(nullptr);
    m.current_disk = 0;
    m.current_holder = nullptr;
    da_computer* computer = da_computer_of_path(path);
    if (computer == nullptr) {
        da_set_last_error(kDaNoComputer);
        return;
    }
    m.select_computer(computer);
    std::string component;
    bool more = false;
    if (!da_path_component(path, 2, &component, &more))
        return;
    bool approximate = false;
    stddisk* disk = da_disk_of_path(computer, path, &more, &approximate);
    if (disk == nullptr) {
        da_set_last_error(kDaNoDisk);
        return;
    }
    select_disk(disk);
    if (!da_path_component(path, 3, &component, &more))
        return;
    holder* h = da_holder_of_path(computer, path, &more, &approximate);
    if (h == nullptr) {
        da_set_last_error(kDaNoObject);
        return;
    }
    select_holder(h);
}

bool computer_command(da_command& c) {
    da_operation_manager& m = manager();
    switch (c.id) {
        case DAC_SELECT_NEXT_ARCHIVE_COMPUTER: {
            da_computer* next = da_find_computer(m.current_computer);
            do
                next = da_next_computer(next);
            while (next != nullptr && !is_archive_computer(next));
            m.select_computer(next);
            return true;
        }
        case DAC_SELECT_LOCAL_COMPUTER:
            m.select_computer(da_local_computer());
            return true;
        case DAC_SELECT_COMPUTER:
        case DAC_SELECT_COMPUTER_2:
            m.select_computer(da_find_computer(static_cast<uint32_t>(c.argument)));
            return true;
        case DAC_SELECT_COMPUTER_BY_IDENTIFIER:
            m.select_computer(da_find_computer_by_identifier(c.argument, nullptr));
            return true;
        case DAC_ADD_LOCAL_COMPUTER:
            take_new_computer(c, da_get_local_computer(da_api_state().flags));
            return true;
        case DAC_ADD_COMPUTER_70:
            take_new_computer(
                c, da_create_archive_computer(pointer<archive_facet>(c.argument), nullptr));
            return true;
        case DAC_ADD_REGISTERED_COMPUTER: {
            const da_computer_factory factory = da_api_state().computer_factory;
            take_new_computer(c, factory != nullptr
                                     ? factory(pointer<void>(c.argument), da_api_state().flags)
                                     : nullptr);
            return true;
        }
        case DAC_ADD_EMULATED_COMPUTER: {
            std::unique_ptr<da_disk_provider> provider(pointer<da_disk_provider>(c.argument));
            take_new_computer(c,
                              da_get_emulated_computer(std::move(provider), da_api_state().flags));
            return true;
        }
        case DAC_SELECT_COMPUTER_BY_PATH: {
            da_computer* computer = da_computer_of_path(pointer<const char16_t>(c.argument));
            if (computer == nullptr)
                da_set_last_error(kDaNoComputer);
            select_computer_journaled(c, computer);
            return true;
        }
        case DAC_SELECT_BY_PATH:
            select_by_path(c);
            return true;
        default:
            return false;
    }
}

bool disk_command(da_command& c) {
    da_computer* computer = da_selected_computer();
    const auto value = static_cast<uint32_t>(c.argument);
    switch (c.id) {
        case DAC_SELECT_DISK:
            select_disk(da_find_disk(value));
            return true;
        case DAC_SELECT_DISK_BY_BIOS:
            select_disk_journaled(c, computer != nullptr
                                         ? find_disk_by_bios_number(computer, value & 0xFF)
                                         : nullptr);
            return true;
        case DAC_SELECT_DISK_BY_INDEX: {
            stddisk* disk = computer != nullptr ? computer->first_disk() : nullptr;
            for (uint32_t i = 1; disk != nullptr && i < value; ++i)
                disk = disk->next_disk();
            select_disk(disk);
            return true;
        }
        case DAC_SELECT_DISK_BY_NUMBER:
            select_disk_journaled(
                c, computer != nullptr ? find_disk_by_number(computer, value) : nullptr);
            return true;
        case DAC_SELECT_FIRST_DISK:
            if (computer == nullptr) {
                da_set_last_error(kDaNoComputer);
                return true;
            }
            select_disk(computer->volume_disk() != nullptr ? computer->volume_disk()
                                                           : next_walked_disk(nullptr, computer));
            return true;
        case DAC_SELECT_NEXT_DISK: {
            const da_computer* walked =
                value == 0 ? computer : da_find_computer(da_api_state().options.value_164);
            stddisk* after = da_selected_disk();
            if (walked != nullptr && after != nullptr && after->computer() != walked)
                after = nullptr;
            select_disk(next_walked_disk(after, walked));
            return true;
        }
        case DAC_SELECT_DISK_BY_PATH: {
            const auto* path = pointer<const char16_t>(c.argument);
            bool more = false;
            bool approximate = false;
            da_computer* of_path = da_computer_of_path(path);
            stddisk* disk =
                of_path != nullptr ? da_disk_of_path(of_path, path, &more, &approximate) : nullptr;
            if (disk == nullptr)
                da_set_last_error(kDaNoDisk);
            select_disk_journaled(c, disk);
            return true;
        }
        default:
            return false;
    }
}

bool partition_command(da_command& c) {
    da_operation_manager& m = manager();
    stddisk* disk = da_selected_disk();
    const auto value = static_cast<uint32_t>(c.argument);
    switch (c.id) {
        case DAC_SELECT_PARTITION_BY_INDEX:
            select_holder(disk != nullptr ? holder_of_disk_at_index(*disk, value) : nullptr);
            return true;
        case DAC_SELECT_PARTITION_BY_NUMBER: {
            holder* h = disk != nullptr && value != 0
                            ? find_holder_by_partition_number(disk, value, 0)
                            : nullptr;
            select_holder(h);
            c.journal_id = DAC_SELECT_PARTITION;
            c.journal_argument = m.target_holder != nullptr ? kEditedHolder : (h ? h->id() : 0);
            return true;
        }
        case DAC_SELECT_PARTITION:
            select_holder(holder_by_id(value));
            return true;
        case DAC_SELECT_PARTITION_CURSOR: {
            // Journaled as 61 with the holder's id: the pointer means nothing once the holders
            // are made again (each replay makes them anew, and a new holder may then lie at the
            // old address).
            auto* h = pointer<holder>(c.argument);
            select_holder_journaled(
                c,
                h != nullptr && (da_holder_exists(h) || da_find_holder_in_tables(h)) ? h : nullptr);
            return true;
        }
        case DAC_NEXT_PARTITION: {
            if (disk == nullptr) {
                da_set_last_error(kDaNoDisk);
                return true;
            }
            // An archived partition lies on no disk of the model; it steps on in the list of the
            // archive disk that shows it.
            holder* h = da_selected_holder();
            select_holder(h != nullptr && h->listing_disk() == disk ? h->next_holder
                                                                    : disk->holders().first());
            if (m.current_holder == nullptr)
                m.current_disk = da_disk_serial(disk);
            return true;
        }
        case DAC_NEXT_PARTITION_ANY_DISK: {
            holder* next = next_walked_holder(da_selected_holder(), nullptr);
            select_holder(next);
            return true;
        }
        case DAC_NEXT_PARTITION_ANY_DISK_2:
            select_holder(next_space_holder(da_selected_holder()));
            return true;
        case DAC_NEXT_PARTITION_IN_TABLE: {
            holder* h = da_selected_holder();
            stddisk* own = h != nullptr && h->disk() != nullptr ? h->disk() : disk;
            if (own == nullptr) {
                da_set_last_error(kDaNoDisk);
                return true;
            }
            select_holder(next_in_table(*own, h != nullptr && h->disk() == own ? h : nullptr));
            if (m.current_holder == nullptr)
                m.current_disk = da_disk_serial(own);
            return true;
        }
        case DAC_SELECT_PARTITION_OF_DIRECTORY: {
            select_holder_journaled(c, holder_from_source(pointer<rio_dir>(c.argument)));
            return true;
        }
        case DAC_SELECT_TABLE_ENTRY: {
            holder* h = da_selected_holder();
            table_holder* table = h != nullptr ? as_table(h) : nullptr;
            if (value > 3 || table == nullptr) {
                da_set_last_error(kDaNoObject);
                return true;
            }
            select_holder(table->entry(value).entry_holder);
            return true;
        }
        case DAC_SELECT_PARTITION_BY_PATH: {
            bool more = false;
            bool approximate = false;
            holder* h = da_holder_of_path(nullptr, pointer<const char16_t>(c.argument), &more,
                                          &approximate);
            if (h == nullptr)
                da_set_last_error(kDaNoObject);
            select_holder_journaled(c, h);
            return true;
        }
        default:
            return false;
    }
}

bool archive_command(da_command& c) {
    da_state& s = da_api_state();
    const archive_computer* computer = selected_archive();
    switch (c.id) {
        case DAC_SELECT_NEXT_ARCHIVE_DISK:
            if (computer == nullptr) {
                s.archive_disk_index = kNoArchiveIndex;
                da_set_last_error(kDaNoComputer);
                return true;
            }
            s.archive_disk_index = next_archive_index(*computer, s.archive_disk_index);
            return true;
        case DAC_SELECT_ARCHIVE_DISK:
            if (computer == nullptr) {
                da_set_last_error(kDaNoComputer);
                return true;
            }
            s.archive_disk_index = static_cast<uint32_t>(c.argument);
            return true;
        case DAC_SELECT_ARCHIVE_DISK_BY_NAME: {
            if (computer == nullptr) {
                da_set_last_error(kDaNoComputer);
                return true;
            }
            const auto* wanted = pointer<const uint8_t>(c.argument);
            s.archive_disk_index = kNoArchiveIndex;
            for (const stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
                uint8_t name[kArchiveNameBytes];
                archive_name(*d, name);
                if (std::memcmp(name, wanted, kArchiveNameBytes) == 0) {
                    s.archive_disk_index = archive_index(*d);
                    break;
                }
            }
            c.journal_id = DAC_SELECT_ARCHIVE_DISK;
            c.journal_argument = s.archive_disk_index;
            return true;
        }
        case DAC_SET_ARCHIVE_DISK_VALUE:
            if (computer == nullptr) {
                da_set_last_error(kDaNoComputer);
                return true;
            }
            for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk())
                d->set_caller_word(static_cast<uint32_t>(c.argument));
            return true;
        default:
            return false;
    }
}

}  // namespace

bool da_walk_skips(const stddisk& disk) {
    const da_state& s = da_api_state();
    const da_computer* computer = disk.computer();
    if (computer != nullptr && is_archive_computer(computer) &&
        s.archive_disk_index != kNoArchiveIndex && archive_index(disk) != s.archive_disk_index)
        return true;
    if (computer != nullptr && computer->volume_disk() == &disk &&
        (s.walk_volume_disks == 0 || computer->first_disk() == nullptr))
        return true;
    return dynamic_cast<const disk_easy_vol*>(&disk) != nullptr && disk.holders().empty();
}

bool da_selection_command(da_command& c) {
    return computer_command(c) || disk_command(c) || partition_command(c) || archive_command(c);
}
