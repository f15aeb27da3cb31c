// The single-step commands carried out by an execution of the journal over the sfdisk images of
// CommandImages: what sfdisk reads back after each, and the wipes' passes as they reach the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_single_step.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "platform/hook_slot.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SfdiskEntries;

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

OracleEntry* Number(std::vector<OracleEntry>& entries, uint32_t number) {
    for (OracleEntry& e : entries)
        if (e.number == number)
            return &e;
    return nullptr;
}

class SingleStep : public ::testing::Test {
protected:
    SingleStep() : images_(kDaInitReal) {}

    void Select(uint32_t number) {
        (void)da_set_value(DAC_SELECT_PARTITION, images_.PartitionId(1, number));
    }

    CommandImages images_;
    Fdisk::Testing::ContentStandIn content_;
};

TEST(SingleStepExecuted, CommandsAsSfdiskReadsThem) {
    Fdisk::Testing::ContentStandIn content;
    struct Case {
        const char* name;
        uint32_t partition, command;
        uint64_t argument;
        std::function<void(std::vector<OracleEntry>&)> expect;
    };
    const Case cases[] = {
        {"2 makes partition 2 the active one", 2, 2, 0,
         [](std::vector<OracleEntry>& e) {
             Number(e, 1)->active = false;
             Number(e, 2)->active = true;
         }},
        {"87 sets the type", 2, 87, 0x83,
         [](std::vector<OracleEntry>& e) { Number(e, 2)->type = 0x83; }},
        {"59 with 1 hides the type", 2, 59, 1,
         [](std::vector<OracleEntry>& e) { Number(e, 2)->type = 0x17; }},
        // Without room for the record of remembered types the entry keeps its type on disk (the
        // table writer's rule); the model says the same as sfdisk.
        {"59 with 2 hides the entry in the model", 2, 59, 2, nullptr},
        {"93 moves the entry to slot 3", 2, 93, 3,
         [](std::vector<OracleEntry>& e) {
             OracleEntry moved = *Number(e, 2);
             std::erase_if(e, [](const OracleEntry& x) { return x.number == 2; });
             moved.number = 4;
             e.push_back(moved);
             std::sort(e.begin(), e.end(), [](auto& a, auto& b) { return a.number < b.number; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal);
        std::vector<OracleEntry> expected = SfdiskEntries(images.Image(1));
        if (c.expect) {
            c.expect(expected);
            // The commands that change an entry normalise the disk's FAT types to their CHS
            // forms (a small FAT16 0x04, FAT32 0x0B).
            if (c.command != 2) {
                Number(expected, 1)->type = 0x04;
                Number(expected, 6)->type = 0x0B;
            }
        }
        (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, c.partition));
        (void)da_set_value(c.command, c.argument);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        ASSERT_EQ(da_operation_records().count() > 0, true);
        EXPECT_EQ(da_operation_records().first()->kind, c.command);
        da_execute(nullptr);
        EXPECT_EQ(LastError(), 0u);
        if (c.expect)
            EXPECT_EQ(SfdiskEntries(images.Image(1)), expected);
        else
            EXPECT_EQ(images.Partition(1, 2) != nullptr ? images.Partition(1, 2)->hide_code() : 9u,
                      2u);
        DaTesting::Run("sfdisk --verify " + images.Image(1) + " >/dev/null");
    }
}

TEST_F(SingleStep, RefusalsChangeNothing) {
    images_.KeepCopies();
    struct Case {
        const char* name;
        uint32_t command;
        uint64_t argument;
        uint32_t code;
    };
    const Case cases[] = {
        {"type 0x05", 87, 0x05, kDaHolderRefuses},
        {"type 0x0F", 87, 0x0F, kDaHolderRefuses},
        {"a label on a file system without labels", 62, 0, kDaNoLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(2);
        uint64_t argument = c.argument;
        if (c.command == 62) {
            auto* label = static_cast<uint8_t*>(da_block_alloc(64));
            std::fill(label, label + 64, 0);
            label[0] = 'X';
            argument = reinterpret_cast<uintptr_t>(label);
            // Partition 2 carries an NTFS type on a disk without NTFS: no file system, no label.
        }
        (void)da_set_value(c.command, argument);
        EXPECT_EQ(LastError(), c.code);
    }
    da_rebuild(1);
    da_execute(nullptr);
    EXPECT_TRUE(images_.SameAsCopies());
}

std::vector<uint8_t>& PassBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}
std::string& WipedImage() {
    static std::string image;
    return image;
}
uint64_t& WipedOffset() {
    static uint64_t offset = 0;
    return offset;
}
// After each chunk of a pass the first byte of the range tells which pass wrote it.
void NotePass(uint32_t step, uint32_t) {
    if (step == 0)
        return;
    std::ifstream in(WipedImage(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(WipedOffset()));
    PassBytes().push_back(static_cast<uint8_t>(in.get()));
}

TEST(SingleStepExecuted, WipePassesReachTheDiskInOrder) {
    Fdisk::Testing::ContentStandIn content;
    struct Case {
        uint32_t passes;
        std::vector<uint8_t> order;
    };
    for (const Case& c :
         {Case{1, {0x00}}, Case{2, {0xFF, 0x00}}, Case{3, {0x00, 0xFF, 0x00}}, Case{0, {}}}) {
        SCOPED_TRACE(c.passes);
        CommandImages images(kDaInitReal);
        images.KeepCopies();
        holder* h = images.Partition(1, 5);
        const uint64_t start = h->start(), size = h->size();
        // The range has something to wipe.
        DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(start) + " count=" + std::to_string(size) +
                       " conv=notrunc status=none");
        WipedImage() = images.Image(1);
        WipedOffset() = start * 512;
        PassBytes().clear();
        (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 5));
        (void)da_set_value(DAC_WIPE, c.passes);
        ASSERT_EQ(LastError(), 0u);
        Platform::ScopedHook<da_step_progress_callback> hook(da_step_progress_callback_slot(),
                                                             &NotePass);
        da_execute(nullptr);
        EXPECT_EQ(LastError(), 0u);
        EXPECT_EQ(PassBytes(), c.order);
        if (c.passes == 0)
            continue;
        DaTesting::Run("head -c " + std::to_string(size * 512) + " /dev/zero > " +
                       images.box.File("zeros"));
        EXPECT_EQ(DaTesting::Run("cmp -s -i " + std::to_string(start * 512) + ":0 -n " +
                                 std::to_string(size * 512) + " " + images.Image(1) + " " +
                                 images.box.File("zeros") + " && echo same"),
                  "same\n");
        // Nothing outside the range was written: the tables are as they were.
        EXPECT_EQ(
            DaTesting::Run("cmp -s -n " + std::to_string(start * 512 - 512) + " " +
                           images.Image(1) + " " + images.Image(1) + ".kept && echo same || true"),
            "same\n");
    }
}

TEST_F(SingleStep, CancelledWipeIsNoFailure) {
    (void)da_set_value(DAC_STOP, 1);
    da_manager().cancel = 1;
    stddisk* disk = images_.Disk(1);
    holder* h = images_.Partition(1, 5);
    da_manager().execute = 1;
    EXPECT_TRUE(da_wipe_sectors(*disk, h->start(), h->size(), 2));
    da_manager().execute = 0;
    da_manager().cancel = 0;
}

// A new type or hide code makes the partition's letter an automatic one again, on a computer
// that manages letters: a type or hide code without letters gives the letter back to the free
// mask, one that takes letters keeps its letter or gets the first free one.
TEST_F(SingleStep, TypeAndHideCodeReassignTheLetter) {
    da_computer* computer = images_.Computer();
    computer->set_option(da_computer_option::kFreeMarkedLetters, true);
    const auto bit = [](char l) { return 1u << (l - 'C'); };
    struct Case {
        const char* name;
        uint32_t partition;
        uint8_t letter_before;
        uint32_t command;
        uint64_t argument;
        uint8_t letter_after;
    };
    const Case cases[] = {
        {"87 to a Linux type gives the letter back", 1, 'E', 87, 0x83, 0},
        {"87 to another FAT type keeps the letter", 1, 'E', 87, 0x0C, 'E'},
        {"87 to a FAT type gives a partition without one the first free", 5, 0, 87, 0x0C, 'D'},
        {"59 hiding gives the letter back", 1, 'E', 59, 1, 0},
        {"59 with 2 gives the letter back", 6, 'G', 59, 2, 0},
        {"59 showing again keeps an automatic letter", 1, 'E', 59, 0, 'E'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holder* h = images_.Partition(1, c.partition);
        ASSERT_NE(h, nullptr);
        // D, E, G and H are free but for the partition's own letter.
        uint32_t free = bit('D') | bit('E') | bit('G') | bit('H');
        if (c.letter_before != 0)
            free &= ~bit(static_cast<char>(c.letter_before));
        computer->set_free_letters(free);
        h->set_assigned_letter(c.letter_before);
        Select(c.partition);
        (void)da_set_value(c.command, c.argument);
        ASSERT_EQ(LastError(), 0u);
        h = images_.Partition(1, c.partition);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->assigned_letter(), c.letter_after);
        uint32_t expected = bit('D') | bit('E') | bit('G') | bit('H');
        if (c.letter_after != 0)
            expected &= ~bit(static_cast<char>(c.letter_after));
        EXPECT_EQ(computer->free_letters(), expected);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
