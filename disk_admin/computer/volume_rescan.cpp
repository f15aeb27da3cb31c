#include "disk_admin/computer/volume_rescan.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/error.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/volume/easy_volumes.h"
#include "disk_admin/volume/model_bridge.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/tree_list.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/old_fdisk/old_disk_list.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/stage.h"

namespace {

constexpr uint8_t kNoSchemeCode = 0;
constexpr uint8_t kDynamicSchemeCode = 0x42;
constexpr uint8_t kGptSchemeCode = 0xEE;
constexpr uint32_t kLinuxType = 0x83;

bool letter_in_range(uint8_t letter) {
    return letter >= kFirstLetter && letter <= kLastLetter;
}

// The holders of the disk's original tree, else of its current one.
std::vector<holder*> disk_tree(stddisk& disk) {
    table_holder** original = disk.original_table();
    if (original != nullptr && *original != nullptr)
        return tree_holders(*original);
    table_holder** current = disk.current_table();
    if (current != nullptr && *current != nullptr)
        return tree_holders(*current);
    return {};
}

template <typename Fn>
void for_each_present_disk(da_computer* computer, Fn fn) {
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->present() && disk != computer->volume_disk())
            fn(*disk);
    }
}

// The holder of the present disks' tables whose volume has the number.
holder* find_table_holder_of_volume(da_computer* computer, uint32_t number) {
    holder* match = nullptr;
    for_each_present_disk(computer, [&](stddisk& disk) {
        for (holder* h : disk_tree(disk)) {
            if (match == nullptr && h->volume() != nullptr && h->volume()->disk_number() == number)
                match = h;
        }
    });
    return match;
}

// Gives every volume holder of the present disks' tables that has no volume a new handler; with
// bind the holder's scheme-7 letter (C to Z) becomes its assigned one and the handler is bound to
// the holder's range first.
void create_missing_handlers(da_computer* computer, bool bind) {
    for_each_present_disk(computer, [&](stddisk& disk) {
        for (holder* h : disk_tree(disk)) {
            if (!h->is_volume() || h->volume() != nullptr)
                continue;
            vol_handler* handler = computer->create_volume_handler();
            if (handler == nullptr)
                continue;
            if (bind) {
                const uint8_t letter = h->letter(da_letter_scheme::kFatNtfsActiveFirst);
                if (letter_in_range(letter))
                    h->set_assigned_letter(letter);
                // A volume that cannot be bound to the holder's range stays listed without one, as
                // an unreadable volume is
                (void)handler->attach_to_holder(*h);
            }
            (void)handler->release_volume(vol_handler::kKeptTaken);
            h->attach_volume(false, handler, 0);
        }
    });
}

// A volume of the computer's list that no partition holder stands for: its extents resolved to
// disk serial ids, attached to the partition at its start when it is one, else given a volume
// holder on the pseudo-disk when it has a home disk. True when something changed.
bool place_platform_volume(da_computer* computer, vol_handler* handler) {
    std::unique_ptr<holder_extent[]> extents;
    uint32_t count = 0;
    uint32_t kind = vol_handler::kPlainExtents;
    if (!handler->extents(&extents, &count, &kind))
        count = 0;
    std::vector<stddisk*> found;
    for (uint32_t i = 0; i < count; ++i) {
        holder_extent& extent = extents[i];
        stddisk* disk =
            extent.disk_number != 0 ? find_disk_by_number(computer, extent.disk_number) : nullptr;
        if (disk != nullptr) {
            extent.disk_serial = disk->serial_id();
            extent.disk_number = 0;
        }
        found.push_back(disk);
    }
    bool changed = false;
    const bool single_plain = count == 1 && kind == vol_handler::kPlainExtents;
    if (single_plain && found[0] != nullptr && found[0]->scheme_code() == kNoSchemeCode) {
        stddisk& disk = *found[0];
        bool extended_there = false;
        for (holder* h : disk_tree(disk)) {
            if (h->start() != extents[0].first)
                continue;
            if (h->is_volume() && h->volume() == nullptr) {
                handler->set_geometry(disk, 0);
                handler->set_first_sector(h->start());
                handler->set_disk_serial(disk.serial_id());
                handler->add_ref();
                h->attach_volume(false, handler, 0);
                h->set_assigned_letter(handler->letter());
                return true;
            }
            if (h->is_table() && h->parent() != nullptr && h->parent()->parent() == nullptr)
                extended_there = true;
        }
        if (extended_there)
            return false;
    }
    if (kind == vol_handler::kPlainExtents) {
        for (stddisk* disk : found) {
            if (disk != nullptr && disk->scheme_code() == kNoSchemeCode &&
                !disk->foreign_volumes()) {
                disk->set_foreign_volumes(true);
                changed = true;
            }
        }
    }
    stddisk* home = nullptr;
    for (stddisk* disk : found) {
        if (disk == nullptr)
            continue;
        if (disk->scheme_code() == kDynamicSchemeCode || disk->scheme_code() == kGptSchemeCode ||
            kind == vol_handler::kVolumeSetExtents || kind == vol_handler::kRaidSetExtents) {
            home = disk;
            break;
        }
    }
    stddisk* pseudo = computer->volume_disk();
    if ((home == nullptr && kind != vol_handler::kVolumeSetExtents) || pseudo == nullptr)
        return changed;
    if (home != nullptr) {
        // A mirrored volume keeps its own sector size.
        const uint32_t own_size = handler->GetSectorSize();
        handler->set_geometry(*home, 0);
        if (kind == vol_handler::kRaidSetExtents)
            handler->SetSectorSize(own_size);
    }
    // The protective partition of a GPT disk is no volume of its own.
    if (single_plain && found[0] != nullptr && found[0]->scheme_code() == kGptSchemeCode &&
        extents[0].first == 1)
        return changed;
    const std::unique_ptr<uint8_t[]> guid = handler->get_volume_id();
    if (find_volume_holder(pseudo->holder_snapshot(), guid.get(), count, extents.get()) != nullptr)
        return changed;
    // A volume found again (same id and extents) takes its earlier holder's id, so that it keeps
    // its holder, letter and user data.
    const holder_list* previous = computer->previous_volumes();
    const holder* earlier = previous != nullptr
                                ? find_volume_holder(*previous, guid.get(), count, extents.get())
                                : nullptr;
    handler->add_ref();
    auto* volume = new holder_easy_vol(pseudo, count, std::move(extents), handler);
    pseudo->holder_snapshot().append(volume);
    if (earlier == nullptr)
        return true;
    // The same volume as before: no change.
    volume->set_id(earlier->id());
    return changed;
}

// Gives the holder the first free letter of the computer's mask, holder and volume alike.
void give_free_letter(da_computer* computer, holder& h) {
    const uint8_t letter = first_free_letter(computer->letter_mask());
    if (letter == 0)
        return;
    h.change_letter(letter);
    if (vol_handler* volume = h.volume())
        volume->set_letter(letter);
}

constexpr uint64_t kTagNoModelComputer = 0x444D4F44454C0001ull;
constexpr uint64_t kTagModelRefreshException = 0x444D4F44454C0002ull;
constexpr uint32_t kNoModelComputer = 0x101B5B;
// The text of an exception that was not one of the model's errors.
constexpr uint32_t kModelRefreshException = 0x101B60;

// The model's refresh failed: the line on the standard error stream, and the reason kept where
// the computer's owner can read it.
void model_refresh_failed(plain_computer* computer, Common::Error error) {
    std::fputs("New volumes filled with errors!\n", stderr);
    computer->set_model_refresh_error(std::move(error));
}

}  // namespace

namespace {

// The local computer of the registered stage, or null when the stage or its computer is gone.
Fdisk::LocalComputer* stage_local_computer(Fdisk::Master& master, uint32_t stage_id) {
    auto* stage = [&]() -> Fdisk::Stage* {
        try {
            return dynamic_cast<Fdisk::Stage*>(&master.Get(stage_id));
        } catch (const Fdisk::Error&) {
            return nullptr;
        }
    }();
    if (stage == nullptr || stage->GetLocalComputerId() == 0)
        return nullptr;
    return dynamic_cast<Fdisk::LocalComputer*>(&stage->GetComputer(stage->GetLocalComputerId()));
}

}  // namespace

Fdisk::LocalComputer& da_model_computer(plain_computer& computer) {
    Fdisk::Master* master = Fdisk::Master::Instance();
    if (master == nullptr)
        throw Fdisk::Error(kTagNoModelComputer, kNoModelComputer);
    plain_computer::model_ids ids = computer.model_computer_ids();
    if (ids.stage != 0) {
        Fdisk::LocalComputer* kept = stage_local_computer(*master, ids.stage);
        if (kept != nullptr && kept->GetId() == ids.computer)
            return *kept;
    }
    if (is_local_computer(&computer)) {
        // The machine's own disks: the model's real stage and the local computer made for it.
        Fdisk::LocalComputer* local = stage_local_computer(*master, master->GetRealStageId());
        if (local == nullptr)
            throw Fdisk::Error(kTagNoModelComputer, kNoModelComputer);
        computer.set_model_computer_ids({master->GetRealStageId(), local->GetId(), false});
        return *local;
    }
    release_model_computer(computer);
    const uint32_t stage_id = master->Add(std::make_unique<Fdisk::RealStage>());
    const uint32_t computer_id = Fdisk::GetStage(stage_id).CreateLocalComputer();
    computer.set_model_computer_ids({stage_id, computer_id, true});
    return *stage_local_computer(*master, stage_id);
}

void release_model_computer(plain_computer& computer) {
    const plain_computer::model_ids ids = computer.model_computer_ids();
    computer.set_model_computer_ids({});
    Fdisk::Master* master = Fdisk::Master::Instance();
    if (ids.own_stage && master != nullptr)
        (void)master->Remove(ids.stage);  // an unknown id: the registry was made anew since
}

// Detaches the handlers of the holders: composite disks go next, and no handler may still be
// bound to one then.
void detach_volumes(holder_list& list) {
    for (holder* h = list.first(); h != nullptr; h = h->next_holder) {
        if (vol_handler* volume = h->volume()) {
            (void)volume->detach();
            h->attach_volume(false, nullptr, 0);
        }
    }
}

void refresh_model_volumes(plain_computer* computer) {
    stddisk* pseudo = computer->volume_disk();
    if (pseudo == nullptr)
        return;
    // The handlers first, then the composite disks they were bound to.
    detach_volumes(pseudo->holders());
    detach_volumes(pseudo->holder_snapshot());
    if (holder_list* previous = computer->previous_volumes())
        detach_volumes(*previous);
    for (stddisk* spare : computer->spare_disks())
        delete spare;
    computer->spare_disks().clear();

    Fdisk::LocalComputer* model = nullptr;
    try {
        model = &da_model_computer(*computer);
        Fdisk::Old::ClearOldDisks(*model);
        for_each_present_disk(computer,
                              [&](stddisk& disk) { Fdisk::Old::AddOldDisk(*model, &disk); });
        model->Refresh();
        computer->set_model_refresh_error(Common::Error());
    } catch (const Common::Error& error) {
        model_refresh_failed(computer, error);
    } catch (const std::bad_alloc&) {
        model_refresh_failed(computer, Common::Error(Common::ErrorRecord::OutOfMemory()));
    } catch (const std::exception& failure) {
        // Not one of the model's errors: kept as an I/O failure of the refresh, with what the
        // exception said as its cause.
        model_refresh_failed(
            computer, Common::Error::System(EIO).SetCause(Common::Error(
                          kTagModelRefreshException, kModelRefreshException, failure.what())));
    }
    if (model == nullptr)
        return;
    // Volume by volume in ascending id order; one that fails is logged and the others go on.
    auto* easy = static_cast<disk_easy_vol*>(pseudo);
    for (const auto& [id, volume] : model->GetVolumes()) {
        if (!volume)
            continue;
        try {
            Fdisk::Old::PortionFillGuid(*volume, *easy);
        } catch (const Common::Error& error) {
            Fdisk::Old::Log("Error 0x%08X on easy volume of volume %d", error.GetCode(),
                            static_cast<int>(id));
        }
    }
}

bool rescan_platform_volumes(da_computer* computer) {
    bool changed = false;
    const uint32_t mask = computer->letter_mask();
    if (computer->free_letters() != mask || computer->free_letters_working() != mask) {
        computer->set_free_letters(mask);
        computer->set_free_letters_working(mask);
        changed = true;
    }
    uint32_t count = 0;
    if (!computer->volume_count(&count))
        return false;

    for_each_present_disk(computer, [&](stddisk& disk) {
        for (holder* h : disk_tree(disk)) {
            vol_handler* volume = h->volume();
            if (volume != nullptr && volume->disk_number() == 0 &&
                !(h->is_table() && h->parent() == nullptr))
                h->attach_volume(false, nullptr, 0);
        }
        disk.set_foreign_volumes(false);
    });

    stddisk* pseudo = computer->volume_disk();
    for (uint32_t number = 1; number <= count; ++number) {
        holder* h = find_table_holder_of_volume(computer, number);
        vol_handler* handler = computer->volume_handler(number);
        if (handler == nullptr) {
            if (h != nullptr) {
                h->attach_volume(false, nullptr, 0);
                changed = true;
            }
            continue;
        }
        if (h != nullptr) {
            const uint8_t letter = handler->letter();
            handler->release();
            if (h->assigned_letter() != letter) {
                h->change_letter(letter);
                if (h->is_easy_volume() && pseudo != nullptr) {
                    if (holder* kept = find_holder_by_id(pseudo->holder_snapshot(), h->id()))
                        kept->change_letter(letter);
                }
                changed = true;
            }
            continue;
        }
        if (place_platform_volume(computer, handler))
            changed = true;
        handler->release();
    }

    create_missing_handlers(computer, false);
    return changed;
}

bool assign_volume_letters(da_computer* computer) {
    computer->set_option(da_computer_option::kFreeMarkedLetters, true);
    computer->set_option(da_computer_option::kAssignedLetters, true);
    create_missing_handlers(computer, true);

    if (stddisk* pseudo = computer->volume_disk()) {
        for (holder* h = pseudo->holder_snapshot().first(); h != nullptr; h = h->next_holder) {
            if (h->volume() != nullptr && !letter_in_range(h->assigned_letter()))
                give_free_letter(computer, *h);
        }
    }
    for_each_present_disk(computer, [&](stddisk& disk) {
        for (holder* h : disk_tree(disk)) {
            if (h->is_volume() && h->type() == kLinuxType && !letter_in_range(h->assigned_letter()))
                give_free_letter(computer, *h);
        }
    });

    computer->after_letters();
    computer->set_free_letters(computer->letter_mask());
    computer->set_free_letters_working(computer->letter_mask());
    return false;
}

bool rescan_volumes(plain_computer* computer) {
    stddisk* pseudo = computer->volume_disk();
    holder_list previous;
    if (pseudo != nullptr) {
        copy_volume_holders(previous, pseudo->holder_snapshot());
        pseudo->holder_snapshot().delete_all();
    }
    const bool platform = computer->has_option(da_computer_option::kListsVolumes);
    bool changed = false;
    {
        // The computer names the list only while this rescan runs.
        struct PreviousVolumes {
            da_computer* computer;
            PreviousVolumes(da_computer* c, holder_list* list) : computer(c) {
                computer->set_previous_volumes(list);
            }
            ~PreviousVolumes() { computer->set_previous_volumes(nullptr); }
            PreviousVolumes(const PreviousVolumes&) = delete;
            PreviousVolumes& operator=(const PreviousVolumes&) = delete;
        } named(computer, &previous);
        if (!platform)
            refresh_model_volumes(computer);
        changed = platform ? rescan_platform_volumes(computer) : assign_volume_letters(computer);
    }

    if (pseudo != nullptr) {
        holder_list& shown = pseudo->holders();
        const holder_list& found = pseudo->holder_snapshot();
        for (const holder* h = found.first(); h != nullptr; h = h->next_holder) {
            if (find_holder_by_id(previous, h->id()) == nullptr)
                shown.append(copy_volume_holder(*h));
        }
        for (holder* h = previous.first(); h != nullptr; h = h->next_holder) {
            if (find_holder_by_id(found, h->id()) != nullptr)
                continue;
            if (holder* gone = find_holder_by_id(shown, h->id())) {
                shown.unlink(gone);
                delete gone;
            }
        }
        for (holder* h = shown.first(); h != nullptr; h = h->next_holder) {
            if (h->volume() != nullptr)
                continue;
            const holder* now = find_holder_by_id(found, h->id());
            if (now != nullptr && now->volume() != nullptr) {
                now->volume()->add_ref();
                h->attach_volume(false, now->volume(), now->volume_word());
            }
        }
    }
    previous.delete_all();
    return changed;
}
