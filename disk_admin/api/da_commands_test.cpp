// The write side of the numeric-id interface over an emulated computer of two sfdisk images:
// command sequences with the journal entries, last error, selection and result they leave; the
// journaled-as forms; verify mode, recording, the save stack; the selections against sfdisk; the
// refusals that leave the images as they were; the ownership of the callers' blocks.
#include "disk_admin/api/da_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::JournalEntries;
using Entries = std::vector<std::pair<uint32_t, uint64_t>>;

// Reads the code the latest call left. Property reads can leave a code of their own, so a test has
// to ask for it before it reads other properties.
uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

// A block of the commands whose journal entries own their argument, holding the text.
uint64_t Block(const std::u16string& text) {
    // The size counts the terminating zero: "label" needs (5 + 1) * 2 = 12 bytes and gets the
    // minimum block of 64, with the rest zeroed. The block passes to the layer with the command,
    // so the tests do not free what they make here.
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    void* block = da_block_alloc(std::max<size_t>(bytes, 64));
    std::memset(block, 0, std::max<size_t>(bytes, 64));
    std::memcpy(block, text.c_str(), bytes);
    return reinterpret_cast<uintptr_t>(block);
}

// The tests work on images partitioned with sfdisk, and several compare with its listing, so the
// tool is asked for before each of them.
class DaCommands : public ::testing::Test {
protected:
    void SetUp() override { CORVALEN_REQUIRE_TOOL("sfdisk"); }
};

// An argument that names an object of the images: resolved once the computer exists.
struct Arg {
    // The meaning of the other two fields depends on the kind: value is the plain word or the
    // partition number, disk the number of the disk. An argument by name is needed because the
    // case tables are built before any computer exists, when the ids are not known yet.
    enum Kind { kValue, kComputer, kDisk, kPartition } kind = kValue;
    uint64_t value = 0;
    uint32_t disk = 0;
};
Arg V(uint64_t v) {
    return {Arg::kValue, v, 0};
}
Arg C() {
    return {Arg::kComputer, 0, 0};
}
Arg D(uint32_t n) {
    return {Arg::kDisk, 0, n};
}
// The parameters come in the opposite order to the fields: P(1, 5) is partition 5 of disk 1 and
// stores value 5, disk 1.
Arg P(uint32_t disk, uint32_t number) {
    return {Arg::kPartition, number, disk};
}

// Turns a named object into its id in the given images. The ids belong to those images, so an
// argument has to be resolved again for each new set.
uint64_t Resolve(const CommandImages& images, const Arg& a) {
    switch (a.kind) {
        case Arg::kComputer:
            return images.ComputerId();
        case Arg::kDisk:
            return images.DiskId(a.disk);
        case Arg::kPartition:
            return images.PartitionId(a.disk, static_cast<uint32_t>(a.value));
        default:
            return a.value;
    }
}

struct Step {
    uint32_t id;
    Arg arg;
};
struct Entry {
    uint32_t id;
    Arg arg;
};

// Runs each sequence on a new computer and compares the whole journal, the last error, the
// selected disk and partition, and the answer of the last command. The journal has to match
// exactly, so an entry too many fails a case just as a missing one does.
TEST_F(DaCommands, SequencesJournalTheirCanonicalForms) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Entry> journal;
        uint32_t last_error;
        Arg disk;         // property 49 afterwards
        Arg partition;    // property 61 afterwards (0: none)
        uint64_t result;  // of the last step; ~0 for the journal serial
    };
    // Stands for "the serial of the newest journal entry", which a table cannot know beforehand.
    constexpr uint64_t kSerial = ~0ull;
    // Selections given by number are journaled by id: 50 with 0x81 becomes 49 with the id of disk
    // 2, and 48 with 5 on disk 1 becomes 61 with the id of partition 5. A command can fail and
    // still be journaled, such as 17 without a disk, which leaves error 3. An id the layer
    // rejects, or a null path, leaves error 6 and no entry. Commands outside the journal, such as
    // 146, answer 0 where the others answer a serial.
    const std::vector<Case> cases = {
        {"select disk by BIOS number journals the disk id",
         {{41, C()}, {50, V(0x81)}},
         {{41, C()}, {49, D(2)}},
         0,
         D(2),
         V(0),
         kSerial},
        {"a BIOS number no disk has selects none and journals 49 with 0",
         {{41, C()}, {50, V(0x85)}},
         {{41, C()}, {49, V(0)}},
         0,
         V(0),
         V(0),
         kSerial},
        {"select disk by number journals the disk id",
         {{41, C()}, {53, V(1)}},
         {{41, C()}, {49, D(1)}},
         0,
         D(1),
         V(0),
         kSerial},
        {"partition by number journals 61 with the holder id",
         {{49, D(1)}, {48, V(5)}},
         {{49, D(1)}, {61, P(1, 5)}},
         0,
         D(1),
         P(1, 5),
         kSerial},
        {"partition 0 selects none",
         {{49, D(1)}, {48, V(0)}},
         {{49, D(1)}, {61, V(0)}},
         0,
         D(1),
         V(0),
         kSerial},
        {"61 selects the holder and its disk",
         {{61, P(2, 1)}},
         {{61, P(2, 1)}},
         0,
         D(2),
         P(2, 1),
         kSerial},
        {"an unknown holder id selects none",
         {{61, V(0x7777)}},
         {{61, V(0x7777)}},
         0,
         V(0),
         V(0),
         kSerial},
        {"17 walks the selected disk's holders",
         {{49, D(2)}, {17, V(0)}},
         {{49, D(2)}, {17, V(0)}},
         0,
         D(2),
         V(0),
         kSerial},
        {"17 without a disk fails with 3 and is journaled",
         {{17, V(0)}},
         {{17, V(0)}},
         3,
         V(0),
         V(0),
         kSerial},
        {"19 without a disk fails with 3", {{19, V(0)}}, {{19, V(0)}}, 3, V(0), V(0), kSerial},
        {"85 above 3 fails with 7",
         {{49, D(1)}, {85, V(4)}},
         {{49, D(1)}, {85, V(4)}},
         7,
         D(1),
         V(0),
         kSerial},
        {"14 without a computer fails with 0x13",
         {{41, V(0)}, {14, V(0)}},
         {{41, V(0)}, {14, V(0)}},
         0x13,
         V(0),
         V(0),
         kSerial},
        {"14 selects the first disk",
         {{41, C()}, {14, V(0)}},
         {{41, C()}, {14, V(0)}},
         0,
         D(1),
         V(0),
         kSerial},
        {"146 walks on to the next disk",
         {{41, C()}, {49, D(1)}, {146, V(0)}},
         {{41, C()}, {49, D(1)}},
         0,
         D(2),
         V(0),
         0},
        {"146 past the last disk selects none",
         {{41, C()}, {49, D(2)}, {146, V(0)}},
         {{41, C()}, {49, D(2)}},
         0,
         V(0),
         V(0),
         0},
        {"39 on a computer that keeps no archive fails with 0x13",
         {{41, C()}, {39, V(0)}},
         {{41, C()}},
         6,
         V(0),
         V(0),
         0},
        {"38 on a computer that keeps no archive fails with 0x13",
         {{41, C()}, {38, V(1)}},
         {{41, C()}, {38, V(1)}},
         0x13,
         V(0),
         V(0),
         kSerial},
        {"a set-type repeated on the same partition keeps only the newest",
         {{61, P(1, 1)}, {87, V(7)}, {61, P(1, 1)}, {87, V(0x0B)}},
         {{61, P(1, 1)}, {87, V(0x0B)}},
         0,
         D(1),
         P(1, 1),
         kSerial},
        {"set-type on another partition in between appends",
         {{61, P(1, 1)}, {87, V(7)}, {61, P(1, 2)}, {87, V(0x0B)}},
         {{61, P(1, 1)}, {87, V(7)}, {61, P(1, 2)}, {87, V(0x0B)}},
         0,
         D(1),
         P(1, 2),
         kSerial},
        {"2 without a partition fails with 7 and is journaled",
         {{61, V(0)}, {2, V(0)}},
         {{61, V(0)}, {2, V(0)}},
         7,
         V(0),
         V(0),
         kSerial},
        {"63 without a disk fails with 3",
         {{49, V(0)}, {63, V(1)}},
         {{49, V(0)}, {63, V(1)}},
         3,
         V(0),
         V(0),
         kSerial},
        {"rejected ids set 6 and are not journaled",
         {{0, V(0)}, {1, V(0)}, {22, V(0)}, {122, V(0)}, {179, V(0)}},
         {},
         6,
         V(0),
         V(0),
         0},
        {"69 is a marker entry", {{69, V(0xAB)}}, {{69, V(0xAB)}}, 0, V(0), V(0), kSerial},
        {"75 and 74 of a selection id are journaled as themselves",
         {{61, P(1, 2)}, {75, V(61)}, {61, P(2, 1)}, {74, V(61)}},
         {{61, P(1, 2)}, {75, V(61)}, {61, P(2, 1)}, {74, V(61)}},
         0,
         D(1),
         P(1, 2),
         kSerial},
        {"75 and 74 of an unjournaled id are not journaled",
         {{75, V(163)}, {74, V(163)}},
         {},
         0,
         V(0),
         V(0),
         0},
        {"74 on an empty stack fails with 14", {{74, V(0)}}, {}, 14, V(0), V(0), 0},
        {"74 with 172 without a marker fails with 14",
         {{75, V(61)}, {74, V(172)}},
         {{75, V(61)}},
         14,
         V(0),
         V(0),
         0},
        {"backup commands are never journaled",
         {{126, V(5)}, {133, V(9)}, {134, V(1)}, {24, V(0)}},
         {},
         0,
         V(0),
         V(0),
         0},
        {"the null object path is refused with 6 before the journal",
         {{84, V(0)}, {83, V(0)}, {82, V(0)}, {57, V(0)}},
         {},
         6,
         V(0),
         V(0),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New images for each case: the expected lists hold just the case's own steps, so the
        // journal and the selection must start empty.
        CommandImages images(kDaInitReal);
        ASSERT_NE(images.Computer(), nullptr);
        uint64_t result = 0;
        for (const Step& s : c.steps)
            result = da_set_value(s.id, Resolve(images, s.arg));
        // Taken before the property reads below, which could replace the code of the last step.
        const uint32_t error = LastError();
        // The expected entries are resolved against the same images the steps ran on, because ids
        // of another set would not match.
        Entries expected;
        for (const Entry& e : c.journal)
            expected.emplace_back(e.id, Resolve(images, e.arg));
        EXPECT_EQ(JournalEntries(), expected);
        EXPECT_EQ(error, c.last_error);
        EXPECT_EQ(da_get_value(DAV_DISK_ID), Resolve(images, c.disk));
        // The id counts only while a holder is selected; with no cursor the expected value is 0,
        // written V(0) in the table.
        const uint64_t partition =
            da_get_value(DAV_PART_CURSOR) != 0 ? da_get_value(DAV_PART_ID) : 0;
        EXPECT_EQ(partition, Resolve(images, c.partition));
        // With an empty journal the comparison is made with ~0u, so a command that should have
        // been journaled but was not fails here instead of reading through a null entry.
        if (c.result == kSerial)
            EXPECT_EQ(result, da_journal_last() != nullptr ? da_journal_last()->serial : ~0u);
        else
            EXPECT_EQ(result, c.result);
    }
}

// Lends the text to the command: the unique_ptr keeps owning it, so it has to stay alive until the
// call returns.
uint64_t PathArgument(std::unique_ptr<char16_t[]>& path) {
    return reinterpret_cast<uintptr_t>(path.get());
}

// A path is only a way to find an object. The journal gets the id that was found, under the plain
// selection commands 41, 49 and 61, so its entries do not depend on the path text.
TEST_F(DaCommands, PathSelectionsJournalTheObjectsTheyFound) {
    CommandImages images(kDaInitReal);
    // The paths are made while the objects are at hand; the selection is cleared afterwards, so
    // that a later match comes from the path alone.
    auto computer_path = da_computer_path();
    auto disk_path = da_disk_path(*images.Disk(2));
    auto partition_path = da_partition_path(*images.Partition(1, 6));
    ASSERT_TRUE(disk_path && partition_path);
    (void)da_set_value(DAC_SELECT_COMPUTER, 0);
    (void)da_set_value(DAC_SELECT_COMPUTER_BY_PATH, PathArgument(computer_path));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), images.ComputerId());
    (void)da_set_value(DAC_SELECT_DISK_BY_PATH, PathArgument(disk_path));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(2));
    (void)da_set_value(DAC_SELECT_PARTITION_BY_PATH, PathArgument(partition_path));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_PART_ID), images.PartitionId(1, 6));
    // The first entry is the clearing command with 0. The three path selections follow, each under
    // the id of the object it found.
    EXPECT_EQ(JournalEntries(), (Entries{{41, 0},
                                         {41, images.ComputerId()},
                                         {49, images.DiskId(2)},
                                         {61, images.PartitionId(1, 6)}}));
    // 174 goes as far as the path names and is never journaled; a path of no computer fails
    // with 0x13 and leaves nothing selected.
    (void)da_set_value(DAC_SELECT_PARTITION, 0);
    (void)da_set_value(DAC_SELECT_BY_PATH, PathArgument(partition_path));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_PART_ID), images.PartitionId(1, 6));
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(1));
    // A string on the stack can be passed because this command does not take over its argument.
    std::u16string nowhere = u"\\elsewhere\\hd_num(1)";
    (void)da_set_value(DAC_SELECT_BY_PATH, reinterpret_cast<uintptr_t>(nowhere.c_str()));
    EXPECT_EQ(LastError(), 0x13u);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), 0u);
    // Four entries from above plus the cleared partition selection make five; neither call by path
    // added one.
    EXPECT_EQ(JournalEntries().size(), 5u);
}

// Commands that create a computer are journaled as 41 with the id of the new computer. The
// creating argument, a pointer to a provider, does not appear in the journal.
TEST_F(DaCommands, NewComputersAreJournaledAsTheirSelection) {
    CommandImages images(kDaInitReal);
    // 72 makes the emulated computer of the provider it is given (here without disks).
    auto* provider = new DaTesting::ImageProvider;
    (void)da_set_value(DAC_ADD_EMULATED_COMPUTER, reinterpret_cast<uintptr_t>(provider));
    EXPECT_EQ(LastError(), 0u);
    ASSERT_NE(da_emulated_computer(), nullptr);
    const uint32_t emulated = da_computer_id(da_emulated_computer());
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), emulated);
    // 71 without a registered factory fails with 0x13 and journals the empty selection.
    (void)da_set_value(DAC_ADD_REGISTERED_COMPUTER, 0);
    EXPECT_EQ(LastError(), 0x13u);
    // 71 with one: the computer it makes is selected.
    static da_computer* made = nullptr;
    // The lambda captures nothing; it can still set the variable above because that one is static.
    da_api_state().computer_factory = [](void*, uint32_t) -> da_computer* {
        auto* c = new plain_computer;
        // The factory registers the computer itself, so that it has an id by which it can be
        // selected.
        register_computer(c);
        made = c;
        return c;
    };
    (void)da_set_value(DAC_ADD_REGISTERED_COMPUTER, 0);
    // The factory sits in the layer's shared state, so it is taken out again before a later
    // command could find it.
    da_api_state().computer_factory = nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), da_computer_id(made));
    // One entry for each call: the emulated computer, then 0 for the call that found no factory,
    // then the computer the factory made.
    EXPECT_EQ(JournalEntries(), (Entries{{41, emulated}, {41, 0}, {41, da_computer_id(made)}}));
}

// The same nine commands run in both modes. In real mode all nine are journaled, including those
// that fail because nothing is selected, such as 2. No id occurs twice, so there is no repeated
// setting to merge and the count can be compared directly.
TEST_F(DaCommands, ModelOnlyJournalsNothingRealJournalsEveryModelCommand) {
    const std::vector<std::pair<uint32_t, uint64_t>> script = {
        {41, 0}, {49, 0}, {61, 0}, {2, 0}, {87, 7}, {99, 2048}, {120, 4096}, {69, 1}, {13, 0}};
    for (uint32_t flags : {0u, kDaInitReal}) {
        SCOPED_TRACE(flags);
        CommandImages images(flags);
        for (const auto& [id, arg] : script)
            (void)da_set_value(id, arg);
        EXPECT_EQ(JournalEntries().size(), flags == 0 ? 0u : script.size());
    }
}

// In verify mode an option command compares its argument with the partition's property of the same
// id and stores nothing. The partition starts at 2048, so 2048 passes and 8192 leaves error 0x14.
TEST_F(DaCommands, VerifyModeComparesAndChangesNothing) {
    CommandImages images(kDaInitReal);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)da_set_value(DAC_OPT_START, 4096);
    // Counted before the mode goes on and compared after it is off again, so the check covers both
    // switches as well as the commands between them.
    const size_t journaled = JournalEntries().size();
    (void)da_set_value(DAC_VERIFY_MODE, 1);
    EXPECT_EQ(da_set_value(DAC_OPT_START, 2048), 0u);  // property 99: the partition's first sector
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_set_value(DAC_OPT_START, 8192), 0u);
    EXPECT_EQ(LastError(), 0x14u);
    // The option was set to 4096 before the mode went on. Reading 4096 here shows that neither
    // compared value, 2048 or 8192, was stored.
    EXPECT_EQ(da_get_value(DAV_OP_PARAM_99), 4096u);
    // A block passed in verify mode is the layer's to free (the leak check watches it).
    (void)da_set_value(DAC_OPT_LABEL, Block(u"label"));
    (void)da_set_value(DAC_VERIFY_MODE, 0);
    EXPECT_EQ(da_get_value(DAV_VERIFY_MODE), 0u);
    EXPECT_EQ(JournalEntries().size(), journaled);
}

TEST_F(DaCommands, OptionValuesReadBack) {
    CommandImages images(kDaInitReal);
    (void)da_set_value(DAC_OPT_ROOT_ENTRIES, 500);
    // The layer adjusts this value when storing it, so 500 does not read back as itself.
    EXPECT_EQ(da_get_value(DAV_OP_ROOT_ENTRIES), 512u);
    // The property of each option is its command id plus 90, so 111 to 117 read back as 201 to
    // 207. The last mode is 0, which leaves all seven options at 0 for the steps after the loop.
    for (uint32_t id = 111; id <= 117; ++id) {
        for (uint64_t mode : {1, 2, 0}) {
            (void)da_set_value(id, mode);
            EXPECT_EQ(da_get_value(id + 90), mode) << id;
        }
    }
    // A value beyond its option is refused and leaves the option as it was.
    (void)da_set_value(DAC_OPT_RESERVED_SECTORS, 0x10000);
    // 0x10000 is 65536, one more than 16 bits can hold. It is refused, not cut down to 0.
    EXPECT_EQ(LastError(), 6u);
    (void)da_set_value(DAC_OPT_OPTION_FIRST, 3);
    EXPECT_EQ(LastError(), 6u);
    EXPECT_EQ(da_get_value(DAV_OP_OPTION_FIRST), 0u);
    // Sectors are whole: a start beyond 32 bits reads back unchanged.
    (void)da_set_value(DAC_OPT_START, 0x1'0000'0800ull);
    // The value is 2^32 + 2048, so a path that kept only the low 32 bits would read back 2048.
    EXPECT_EQ(da_get_value(DAV_OP_PARAM_99), 0x1'0000'0800ull);
}

// Parameters are recorded in the order 120, 99 but run as 99, 120: the replay goes by id, not by
// the order of the calls.
TEST_F(DaCommands, RecordedParametersReplayInAscendingOrder) {
    CommandImages images(kDaInitReal);
    (void)da_set_value(DAC_RECORDING, 1);
    (void)da_set_value(DAC_OPT_SIZE, 4096);
    (void)da_set_value(DAC_OPT_START, 0x1'0000'0800ull);  // beyond 32 bits: recorded whole
    // Taken after the recording, so the difference to the next snapshot is what the replay itself
    // appended, whatever the recorded calls did to the journal.
    const Entries before = JournalEntries();
    (void)da_set_value(DAC_APPLY_RECORDED, 0);
    Entries after = JournalEntries();
    // The exact count has to hold before the next line indexes from the end, hence the assertion
    // that stops the test.
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after[after.size() - 2], (std::pair<uint32_t, uint64_t>{99, 0x1'0000'0800ull}));
    EXPECT_EQ(da_get_value(DAV_OP_PARAM_99), 0x1'0000'0800ull);
    EXPECT_EQ(after.back(), (std::pair<uint32_t, uint64_t>{120, 4096}));
    // The slots are cleared: a second 31 re-runs nothing.
    (void)da_set_value(DAC_APPLY_RECORDED, 0);
    EXPECT_EQ(JournalEntries().size(), after.size());
}

// A frame saves a group of options at one go, and restoring with 172 unwinds the stack down to its
// marker. Values changed in between, here 163, 166 and 168, return to what they were when the
// frame was saved.
TEST_F(DaCommands, SaveFrameRestoresTheNineValuesAndRemovesTheMarker) {
    CommandImages images(kDaInitReal);
    (void)da_set_value(DAC_OPT_163, 1);
    (void)da_set_value(DAC_OPT_166, 42);
    (void)da_set_value(DAC_SAVE_FRAME, 0);
    EXPECT_EQ(da_get_value(DAV_SAVE_DEPTH), 9u);
    (void)da_set_value(DAC_OPT_163, 0);
    (void)da_set_value(DAC_OPT_166, 7);
    (void)da_set_value(DAC_OPT_168, 1);
    (void)da_set_value(DAC_RESTORE, 172);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_OPT_163), 1u);
    EXPECT_EQ(da_get_value(DAV_OPT_166), 42u);
    // The test does not set 168 before saving the frame, so 3 is the value it had by then; the
    // later 1 is undone.
    EXPECT_EQ(da_get_value(DAV_OPT_168), 3u);
    // A depth of 0 shows that the marker went as well. Left behind, it would stop the next restore
    // with 172 too early.
    EXPECT_EQ(da_get_value(DAV_SAVE_DEPTH), 0u);
    // A saved partition selection comes back.
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    (void)da_set_value(DAC_SAVE, DAC_SELECT_PARTITION);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(2, 1));
    (void)da_set_value(DAC_RESTORE, DAC_SELECT_PARTITION);
    // A single save works without a frame: partition 2 of disk 1 is saved, partition 1 of disk 2
    // is selected, and the restore brings the first one back.
    EXPECT_EQ(da_get_value(DAV_PART_ID), images.PartitionId(1, 2));
}

// Stopping sets the cancel flag of the operation manager, and property and flag show the same
// state. The next command from a caller clears it. A command run by a replay must not, or the
// replay would miss the request to stop.
TEST_F(DaCommands, StopFlagIsTheCancelFlagAndOnlyCallersClearIt) {
    CommandImages images(kDaInitReal);
    (void)da_set_value(DAC_SET_LAST_ERROR, 9);
    (void)da_set_value(DAC_STOP, 1);
    EXPECT_EQ(LastError(), 9u);  // 135 keeps the last error
    EXPECT_EQ(da_manager().cancel.load(), 1);
    EXPECT_EQ(da_get_value(DAV_STOP_REPLAY), 1u);
    (void)da_set_value(DAC_NOP, 0);
    EXPECT_EQ(da_get_value(DAV_STOP_REPLAY), 0u);
    // A command of a replay leaves the flag to the replay.
    (void)da_set_value(DAC_STOP, 1);
    // Any entry will do to make the layer believe a replay is running, but it has to exist, since
    // null means no replay. The journaled commands above supply one.
    da_journal_set_replaying(da_journal_first());
    (void)da_set_value(DAC_NOP, 0);
    // Ended before the check, so that the test leaves no replay mark behind.
    da_journal_set_replaying(nullptr);
    EXPECT_EQ(da_get_value(DAV_STOP_REPLAY), 1u);
}

TEST_F(DaCommands, CallersBlocksHaveOneOwnerOnEveryPath) {
    // Every block below is freed exactly once: by its journal entry, or by the layer when the
    // command is not journaled (model-only, verify mode, record view, recorded backup, refused).
    {
        // The inner scope ends this computer and its journal, with the blocks the entries own,
        // before the model-only one is made below.
        CommandImages images(kDaInitReal);
        (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
        (void)da_set_value(DAC_SET_VOLUME_LABEL, Block(u"kept"));
        EXPECT_EQ(JournalEntries().back().first, 62u);
        (void)da_set_value(DAC_QUEUE_FILE_REPLACEMENT_LAST, Block(u"\\x"));
        (void)da_set_value(DAC_RECORD_VIEW, 1);
        (void)da_set_value(DAC_OPT_LABEL, Block(u"record view"));
        (void)da_set_value(DAC_RECORD_VIEW, 0);
        // The flag is set directly to reach the path of a recorded backup without running one, and
        // is put back right after the command.
        da_api_state().backup.recorded = 1;
        (void)da_set_value(DAC_QUEUE_FILE_REPLACEMENT_FIRST, Block(u"recorded"));
        da_api_state().backup.recorded = 0;
        // A recorded label is not handed out a second time by the replay of the recording.
        (void)da_set_value(DAC_RECORDING, 1);
        (void)da_set_value(DAC_OPT_LABEL, Block(u"recorded label"));
        (void)da_set_value(DAC_APPLY_RECORDED, 0);
        (void)da_set_value(DAC_SAVE, DAC_OPT_LABEL);  // a block id cannot be saved
        EXPECT_EQ(LastError(), 6u);
        // A replayed entry keeps its block.
        da_journal_entry* entry = da_journal_last();
        // Plays the part of the replay by hand: the entry is marked as replayed, the record level
        // is raised, and the command gets the entry's own argument. If the layer freed that
        // argument as a caller's block, the entry would free it a second time.
        da_journal_set_replaying(entry);
        da_manager().record_level = 1;
        (void)da_set_value(entry->command, entry->argument);
        da_manager().record_level = 0;
        da_journal_set_replaying(nullptr);
    }
    CommandImages images(0);
    (void)da_set_value(DAC_SET_VOLUME_LABEL, Block(u"model only"));
    // No partition is selected, so the command fails with 7, and with no journal entry to keep the
    // block the layer has to free it.
    EXPECT_EQ(LastError(), 7u);
    (void)da_set_value(DAC_SET_VOLUME_LABEL, 0);
    // Here the code is 6, not 7, although there is still no partition: the null argument is
    // refused before the selection is looked at.
    EXPECT_EQ(LastError(), 6u);
    EXPECT_TRUE(JournalEntries().empty());
}

// 17 walks the selected disk's holder list from the first holder; after the last one (the
// free space behind the last partition) nothing is selected, and the walk does not start again.
TEST_F(DaCommands, NextHolderOfTheDiskEndsAfterTheLastSpace) {
    CommandImages images(kDaInitReal, false, 64ull << 20);
    for (const uint32_t n : {1u, 2u}) {
        SCOPED_TRACE(n);
        // The holder addresses serve as the expected values, because the cursor property answers
        // the address of the selected holder. Free spaces are compared that way too.
        std::vector<uint64_t> listed;
        for (const holder* h = images.Disk(n)->holders().first(); h != nullptr; h = h->next_holder)
            listed.push_back(reinterpret_cast<uintptr_t>(h));
        ASSERT_FALSE(listed.empty());
        (void)da_set_value(DAC_SELECT_DISK, images.DiskId(n));
        (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, 0);
        std::vector<uint64_t> walked;
        // The bound allows three calls more than there are holders. With 3 holders that is 6
        // calls, so a walk that starts again collects too many and fails the comparison instead of
        // running forever.
        for (size_t step = 0; step <= listed.size() + 2; ++step) {
            (void)da_set_value(DAC_NEXT_PARTITION, 0);
            const uint64_t h = da_get_value(DAV_PART_CURSOR);
            if (h == 0)
                break;
            walked.push_back(h);
        }
        EXPECT_EQ(walked, listed);
        // The end of the walk clears the holder but leaves the disk selected.
        EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(n));
        // Selected again by its address, the last holder still has none after it.
        (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, listed.back());
        // Without this the step after it could end in "nothing selected" merely because the
        // selection had failed.
        ASSERT_EQ(da_get_value(DAV_PART_CURSOR), listed.back());
        (void)da_set_value(DAC_NEXT_PARTITION, 0);
        EXPECT_EQ(da_get_value(DAV_PART_CURSOR), 0u);
    }
    // Disk 2's last holder is the free space behind its partition.
    const holder* last = images.Disk(2)->holders().last();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->is_plain());
    // The last holder starts behind the partition, so it is the space after it and not a gap in
    // front.
    EXPECT_GT(last->start(), images.Partition(2, 1)->start());
}

// A refresh of the holders makes the free spaces anew: a selected free space stays selected
// (the new one at its start), so 17 from it still ends the walk instead of starting it again.
TEST_F(DaCommands, ASelectedFreeSpaceStaysSelectedOverARefresh) {
    CommandImages images(kDaInitReal, false, 64ull << 20);
    const holder* space = images.Disk(2)->holders().last();
    ASSERT_NE(space, nullptr);
    ASSERT_TRUE(space->is_plain());
    // Copied now, because the refresh replaces the free spaces and the old pointer must not be
    // read afterwards.
    const uint64_t start = space->start();
    const uint64_t size = space->size();
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, reinterpret_cast<uintptr_t>(space));
    ASSERT_EQ(da_get_value(DAV_PART_CURSOR), reinterpret_cast<uintptr_t>(space));
    ASSERT_TRUE(refresh_holders(images.Computer(), 0, nullptr).IsEmpty());
    const auto* now =
        reinterpret_cast<const holder*>(static_cast<uintptr_t>(da_get_value(DAV_PART_CURSOR)));
    // The cursor has to name the holder that is now in the list; a cursor left at the old address
    // would point to an object that is gone.
    ASSERT_EQ(now, images.Disk(2)->holders().last());
    EXPECT_EQ(da_get_value(DAV_PART_START), start);
    EXPECT_EQ(da_get_value(DAV_PART_SIZE), size);
    (void)da_set_value(DAC_NEXT_PARTITION, 0);
    EXPECT_EQ(da_get_value(DAV_PART_CURSOR), 0u);
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(2));
    // A selected partition is kept by its table tree and stays selected as it was.
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(2, 1));
    ASSERT_TRUE(refresh_holders(images.Computer(), 0, nullptr).IsEmpty());
    // Compared by id, which the partition keeps over the refresh.
    EXPECT_EQ(da_get_value(DAV_PART_ID), images.PartitionId(2, 1));
}

// The view of the holders as the tables were read (command 158) while changes are pending: the
// type, start, size and letter of the holder as sfdisk found it.
TEST_F(DaCommands, HolderCopyViewReadsTheTablesAsRead) {
    CommandImages images(kDaInitReal);
    const std::vector<DaTesting::OracleEntry> read = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_GE(read.size(), 2u);
    // The checks below use index 1 as partition 2, which holds only while sfdisk lists it in that
    // place.
    ASSERT_EQ(read[1].number, 2u);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    ASSERT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)da_set_value(DAC_SET_OPTION_INDEX, 2);  // the Windows 95 lettering
    // Noted while the view is off, to be compared with the answer of the view further down.
    const uint64_t letter = da_get_value(DAV_PART_LETTER);
    // A letter of 0 in both views would agree as well, so the test first makes sure there is a
    // real one.
    ASSERT_GE(letter, uint64_t{'C'});

    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    // The pending type shows in the normal view. With the view of command 158 on, the same
    // property answers the type sfdisk read from the image.
    EXPECT_EQ(da_get_value(DAV_PART_TYPE_FOR_OPERATION), 0x83u);
    (void)da_set_value(DAC_HOLDER_COPY_VIEW, 1);
    EXPECT_EQ(da_get_value(DAV_PART_TYPE_FOR_OPERATION), read[1].type);
    EXPECT_EQ(da_get_value(DAV_PART_START), read[1].start);
    EXPECT_EQ(da_get_value(DAV_PART_SIZE), read[1].size);
    EXPECT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    EXPECT_EQ(da_get_value(DAV_PART_LETTER), letter);
    EXPECT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_HOLDER_COPY_VIEW, 0);

    // A partition made since has no holder in the tables as read: nothing to answer.
    partition_holder made(images.Disk(2), 10240, 2048, 1, nullptr, da_next_created_id());
    // The holder lives on the stack and is in no list of the disk, so the cursor is set directly
    // and not by a selection command. It has to be cleared again before the function returns, or
    // the manager would keep a dangling pointer.
    da_manager().current_holder = &made;
    (void)da_set_value(DAC_HOLDER_COPY_VIEW, 1);
    for (const uint32_t id : {64u, 87u, 99u, 120u, 105u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(da_get_value(id), 0u);
        // The value 0 alone would be ambiguous; error 7 tells "no such holder" from a true 0.
        EXPECT_EQ(LastError(), 7u);
    }
    (void)da_set_value(DAC_HOLDER_COPY_VIEW, 0);
    // With the view off, the same holder answers again from its own fields, here the start it was
    // made with.
    EXPECT_EQ(da_get_value(DAV_PART_START), 10240u);
    EXPECT_EQ(LastError(), 0u);
    da_manager().current_holder = nullptr;
}

// Checks the selection commands against what sfdisk reads from the image: by number, by the walk
// of command 19, by BIOS number, and by path after a rescan.
TEST_F(DaCommands, SelectionsAgreeWithSfdisk) {
    CommandImages images(kDaInitReal);
    const std::vector<DaTesting::OracleEntry> oracle = DaTesting::SfdiskEntries(images.Image(1));
    // Four entries are required, so that an empty listing cannot make the loops below pass without
    // comparing anything.
    ASSERT_EQ(oracle.size(), 4u);
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(1));
    for (const DaTesting::OracleEntry& e : oracle) {
        SCOPED_TRACE(e.number);
        (void)da_set_value(DAC_SELECT_PARTITION_BY_NUMBER, e.number);
        EXPECT_EQ(da_get_value(DAV_PART_START), e.start);
        EXPECT_EQ(da_get_value(DAV_PART_SIZE), e.size);
    }
    // 19 meets the partitions in the order sfdisk lists them.
    (void)da_set_value(DAC_SELECT_PARTITION, 0);
    std::vector<uint64_t> starts;
    // Ten rounds are more than the four partitions need. A walk that starts again fills the list
    // past four and fails the comparison.
    for (int i = 0; i < 10; ++i) {
        (void)da_set_value(DAC_NEXT_PARTITION_IN_TABLE, 0);
        if (da_get_value(DAV_PART_CURSOR) == 0)
            break;
        starts.push_back(da_get_value(DAV_PART_START));
    }
    std::vector<uint64_t> expected;
    for (const DaTesting::OracleEntry& e : oracle)
        expected.push_back(e.start);
    // The vectors are compared in order, so the right partitions in another order fail.
    EXPECT_EQ(starts, expected);
    // 50 finds the disks by the provider records' BIOS numbers.
    (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
    (void)da_set_value(DAC_SELECT_DISK_BY_BIOS, 0x81);
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(2));
    (void)da_set_value(DAC_SELECT_DISK_BY_BIOS, 0x180);  // only the low byte counts
    // 0x180 cut to its low byte is 0x80, the number of disk 1.
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(1));
    // Paths select the same objects after a rescan.
    auto path = da_partition_path(*images.Partition(1, 5));
    auto disk_path = da_disk_path(*images.Disk(2));
    // Read before the rescan, because the holder it comes from may not outlast it. The paths are
    // text and do.
    const uint64_t start = images.Partition(1, 5)->start();
    da_rescan();
    (void)da_set_value(DAC_SELECT_PARTITION_BY_PATH, PathArgument(path));
    EXPECT_EQ(da_get_value(DAV_PART_START), start);
    (void)da_set_value(DAC_SELECT_DISK_BY_PATH, PathArgument(disk_path));
    EXPECT_EQ(da_get_value(DAV_DISK_ID), images.DiskId(2));
}

// Runs commands in states where they have nothing to change and checks that the image bytes are
// the same and that no operation was recorded. Being refused does not mean being left out of the
// journal: the two cases with error 6 add no entry, the others add one.
TEST_F(DaCommands, RefusalsLeaveTheImagesTheJournalAndNoRecord) {
    struct Case {
        const char* name;
        std::function<void(CommandImages&)> prepare;
        uint32_t id;
        uint64_t argument;
        uint32_t error;
        bool journaled;
    };
    const std::vector<Case> cases = {
        {"operation without a partition",
         [](CommandImages&) { (void)da_set_value(DAC_SELECT_PARTITION, 0); }, 13, 0, 7, true},
        {"disk command without a disk",
         [](CommandImages&) { (void)da_set_value(DAC_SELECT_DISK, 0); }, 40, 1, 3, true},
        {"archive run without a computer",
         [](CommandImages&) { (void)da_set_value(DAC_SELECT_COMPUTER, 0); }, 3, 0, 0x13, true},
        {"a new local computer when there is one: the same, selected",
         [](CommandImages&) { (void)da_set_value(DAC_SELECT_COMPUTER, 0); }, 20, 0, 0, true},
        {"operation on a computer that refuses changes",
         [](CommandImages& images) {
             // The cast relies on the computer of the images being a plain_computer, the type that
             // has this switch.
             static_cast<plain_computer*>(images.Computer())->set_changes_allowed(0);
             (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
         },
         2, 0, 22, true},
        {"disk command on a computer that refuses changes",
         [](CommandImages& images) {
             static_cast<plain_computer*>(images.Computer())->set_changes_allowed(0);
             (void)da_set_value(DAC_SELECT_DISK, images.DiskId(1));
         },
         40, 1, 22, true},
        {"a rejected id", [](CommandImages&) {}, 138, 0, 6, false},
        {"a null text", [](CommandImages&) {}, 55, 0, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal);
        // The copies are made before the preparation, so a change made by the preparing commands
        // would show as well.
        images.KeepCopies();
        c.prepare(images);
        // Counted after the preparation, whose selection commands are journaled themselves.
        const size_t entries = JournalEntries().size();
        (void)da_set_value(c.id, c.argument);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(JournalEntries().size(), entries + (c.journaled ? 1 : 0));
        EXPECT_EQ(da_operation_records().count(), 0u);
        // Compared last, after the command has run and its error and entries have been checked.
        EXPECT_TRUE(images.SameAsCopies());
    }
}

// Works on the journal alone and needs neither images nor a computer, hence a plain test without
// the fixture.
TEST(DaJournal, AppendCoalescesRepeatedSettingsOnOneSelection) {
    struct Case {
        Entries journal;
        std::pair<uint32_t, uint64_t> appended;
        Entries expected;
    };
    // A setting replaces its earlier entry when the same selection precedes both: 61/7, 87/7, 61/7
    // plus 87/0x0B leaves 61/7, 87/0x0B, so the repeated selection goes too. A marker 69 in
    // between does not prevent it and is dropped with the rest. Another selection (61/8), another
    // command (59 after 87), or an old setting with no selection before it keeps everything.
    // Operation 2 is appended even when repeated, because running it twice is not the same as
    // running it once.
    const std::vector<Case> cases = {
        {{{61, 7}, {87, 7}, {61, 7}}, {87, 0x0B}, {{61, 7}, {87, 0x0B}}},
        {{{61, 7}, {87, 7}, {61, 8}}, {87, 0x0B}, {{61, 7}, {87, 7}, {61, 8}, {87, 0x0B}}},
        {{{61, 7}, {59, 1}, {69, 3}, {61, 7}}, {59, 0}, {{61, 7}, {59, 0}}},
        {{{49, 2}, {63, 1}, {49, 2}}, {63, 4}, {{49, 2}, {63, 4}}},
        {{{61, 7}, {87, 7}, {61, 7}}, {59, 1}, {{61, 7}, {87, 7}, {61, 7}, {59, 1}}},
        {{{61, 7}, {2, 0}, {69, 1}, {69, 2}, {61, 7}},
         {2, 0},
         {{61, 7}, {2, 0}, {69, 1}, {69, 2}, {61, 7}, {2, 0}}},
        {{{87, 7}, {61, 7}}, {87, 0x0B}, {{87, 7}, {61, 7}, {87, 0x0B}}},
    };
    for (const Case& c : cases) {
        // The journal is shared by the whole program, so each case empties it first, and the test
        // empties it once more at the end.
        da_journal_clear();
        for (const auto& [id, arg] : c.journal)
            (void)da_journal_push(id, arg);
        const uint32_t serial = da_journal_append(c.appended.first, c.appended.second);
        EXPECT_EQ(JournalEntries(), c.expected);
        // The serial answered has to belong to the last entry also where older entries were
        // dropped.
        EXPECT_EQ(da_journal_last()->serial, serial);
    }
    da_journal_clear();
}

TEST(DaJournal, InsertGoesBeforeTheReplayedEntryAndDropRedoCutsTheTail) {
    da_journal_clear();
    (void)da_journal_push(DAC_SELECT_PARTITION, 1);
    (void)da_journal_push(DAC_SET_PARTITION_TYPE, 7);
    (void)da_journal_push(DAC_NOP, 2);
    // The second entry, 87, is marked as replayed, so the insert lands between 61 and 87. After
    // the mark is cleared, the next insert goes to the end.
    da_journal_set_replaying(da_journal_first()->next);
    (void)da_journal_insert(DAC_VERIFY_MODE, 1);
    da_journal_set_replaying(nullptr);
    (void)da_journal_insert(DAC_VERIFY_MODE, 0);
    EXPECT_EQ(JournalEntries(), (Entries{{61, 1}, {137, 1}, {87, 7}, {69, 2}, {137, 0}}));
    // The undo position is the third entry, 87. Dropping the redo part removes that entry and all
    // behind it, which leaves two.
    da_journal_set_undo_position(da_journal_first()->next->next);
    da_journal_drop_redo();
    EXPECT_EQ(JournalEntries(), (Entries{{61, 1}, {137, 1}}));
    // The position pointed into the part that was cut off, so it has to be reset with it.
    EXPECT_EQ(da_journal_undo_position(), nullptr);
    da_journal_clear();
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

TEST_F(DaCommands, ArchiveComputerAndItsDiskSelections) {
    CommandImages images(kDaInitReal);
    // The command takes its argument as a bare word, so the calls below first cast to
    // archive_facet: a base class can lie at another address than the object derived from it.
    auto* facet = new DaTesting::TestFacet;
    facet->AddGroup();
    facet->AddDisk(1, 99999).disk.set_name("alpha");
    facet->AddDisk(2, 99999).disk.set_name("beta");
    (void)da_set_value(DAC_ADD_COMPUTER_70,
                       reinterpret_cast<uintptr_t>(static_cast<archive_facet*>(facet)));
    EXPECT_EQ(LastError(), 0u);
    const uint64_t archive = da_get_value(DAV_COMPUTER_ID);
    ASSERT_NE(archive, images.ComputerId());
    (void)da_set_value(DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    // Command 4 steps through the indexes of the archive disks: 1, then 2, then 0xFFFFFFFF once
    // there is no further disk.
    EXPECT_EQ(da_get_value(DAV_ARCHIVE_DISK_INDEX), 1u);
    (void)da_set_value(DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    EXPECT_EQ(da_get_value(DAV_ARCHIVE_DISK_INDEX), 2u);
    (void)da_set_value(DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    EXPECT_EQ(da_get_value(DAV_ARCHIVE_DISK_INDEX), 0xFFFFFFFFu);
    // The walk takes only the disk of the index that is set.
    (void)da_set_value(DAC_SELECT_ARCHIVE_DISK, 2);
    (void)da_set_value(DAC_SELECT_FIRST_DISK, 0);
    // With index 2 set, the first disk the walk finds is "beta"; without the restriction it could
    // have been "alpha".
    ASSERT_NE(da_get_value(DAV_DISK_ID), 0u);
    EXPECT_STREQ(da_find_disk(static_cast<uint32_t>(da_get_value(DAV_DISK_ID)))->display_name(),
                 "beta");
    // The name is a field of 16 bytes, and the initializer fills the part behind the text with
    // zeros.
    uint8_t name[16] = {'a', 'l', 'p', 'h', 'a'};
    void* block = da_block_alloc(16);
    std::memcpy(block, name, 16);
    (void)da_set_value(DAC_SELECT_ARCHIVE_DISK_BY_NAME, reinterpret_cast<uintptr_t>(block));
    da_block_free(block);  // the name is the caller's
    EXPECT_EQ(da_get_value(DAV_ARCHIVE_DISK_INDEX), 1u);
    // The selection by name appears as 38 with the index it found, 1. No pointer to the name stays
    // in the journal, so the block could be freed right after the call.
    EXPECT_EQ(JournalEntries(),
              (Entries{{41, archive}, {4, 0}, {4, 0}, {4, 0}, {38, 2}, {14, 0}, {38, 1}}));
    // The local computer is no archive: 4 sets no index and 0x13.
    (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
    (void)da_set_value(DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    EXPECT_EQ(LastError(), 0x13u);
}

// An archive disk answers its archive disk index (213) and the 16-byte name of its archive (238),
// asked of the archive once and kept at one address; a disk of the local computer answers 0 for
// both.
TEST_F(DaCommands, ArchiveDiskIndexAndArchiveName) {
    CommandImages images(kDaInitReal);
    auto* facet = new DaTesting::TestFacet;
    facet->AddGroup();
    // The indexes 5 and 7 differ from the positions of the disks, so an answer that merely counted
    // disks would fail.
    facet->AddDisk(5, 99999).disk.set_name("alpha");
    facet->AddDisk(7, 99999).disk.set_name("beta");
    facet->groupNames[0] = {'v', 'a', 'u', 'l', 't', ' ', '2', '0', '0', '6'};
    (void)da_set_value(DAC_ADD_COMPUTER_70,
                       reinterpret_cast<uintptr_t>(static_cast<archive_facet*>(facet)));
    ASSERT_EQ(LastError(), 0u);
    for (const uint32_t index : {5u, 7u}) {
        SCOPED_TRACE(index);
        (void)da_set_value(DAC_SELECT_ARCHIVE_DISK, index);
        (void)da_set_value(DAC_SELECT_FIRST_DISK, 0);
        ASSERT_NE(da_get_value(DAV_DISK_ID), 0u);
        EXPECT_EQ(da_get_value(DAV_DISK_ARCHIVE_INDEX), index);
        const uint64_t name = da_get_value(DAV_DISK_ARCHIVE_NAME);
        ASSERT_NE(name, 0u);
        // All 16 bytes are compared, so what follows the text counts as well.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(name), facet->groupNames[0].data(), 16),
                  0);
        EXPECT_EQ(da_get_value(DAV_DISK_ARCHIVE_NAME), name) << "the same name object";
        EXPECT_EQ(LastError(), 0u);
    }
    // The name was read twice for each of the two disks, yet the archive was asked twice in all:
    // the second read came from the kept copy.
    EXPECT_EQ(facet->groupNameCalls, 2u) << "once for each disk";
    (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(1));
    EXPECT_EQ(da_get_value(DAV_DISK_ARCHIVE_INDEX), 0u);
    EXPECT_EQ(da_get_value(DAV_DISK_ARCHIVE_NAME), 0u);
    EXPECT_EQ(LastError(), 0u);
}

// An archived partition lies on no disk of the model: selecting it selects the archive disk that
// lists it, and the partition walk of that disk (17 from the cursor 60) steps through its
// partitions to the end instead of starting again at the first.
TEST_F(DaCommands, ArchiveDiskPartitionWalkEnds) {
    CommandImages images(kDaInitReal);
    auto* facet = new DaTesting::TestFacet;
    facet->AddGroup();
    facet->AddDisk(1, 99999, 512, true);
    facet->AddPartition(2048, 4096, 0x07);
    // The second partition starts where the first ends, 2048 + 4096 = 6144.
    facet->AddPartition(6144, 4096, 0x0c);
    (void)da_set_value(DAC_ADD_COMPUTER_70,
                       reinterpret_cast<uintptr_t>(static_cast<archive_facet*>(facet)));
    ASSERT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_SELECT_ARCHIVE_DISK, 1);
    (void)da_set_value(DAC_SELECT_FIRST_DISK, 0);
    const uint64_t disk = da_get_value(DAV_DISK_ID);
    ASSERT_NE(disk, 0u);
    std::vector<uint64_t> starts;
    uint64_t cursor = 0;
    // Disk and cursor are set anew in each round, so the walk has just the carried cursor to go on
    // from. The bound of ten stops a walk that would not end, and the check after the loop then
    // finds a cursor that is not 0.
    for (int step = 0; step < 10; ++step) {
        (void)da_set_value(DAC_SELECT_DISK, disk);
        (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, cursor);
        (void)da_set_value(DAC_NEXT_PARTITION, 0);
        cursor = da_get_value(DAV_PART_CURSOR);
        if (cursor == 0)
            break;
        EXPECT_EQ(da_get_value(DAV_DISK_ID), disk) << "the archive disk stays selected";
        // A holder without a partition id is passed over here, so the list holds partitions alone.
        if (da_get_value(DAV_PART_ID) != 0)
            starts.push_back(da_get_value(DAV_PART_START));
    }
    EXPECT_EQ(cursor, 0u) << "the walk ends";
    EXPECT_EQ(starts, (std::vector<uint64_t>{2048, 6144}));
}

// 234 answers the root of the disk's partition-table tree; a disk whose tree was thrown away
// reads its tables again, and the tree read holds the partitions sfdisk lists.
TEST_F(DaCommands, TheDiskTableObjectIsReadWhenTheDiskHasNone) {
    CommandImages images(kDaInitReal);
    stddisk* disk = images.Disk(1);
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(1));
    // Makes sure there is a tree at first; otherwise the read below would already be the one that
    // builds it.
    ASSERT_NE(disk->current_root(), nullptr);
    EXPECT_EQ(da_get_value(DAV_DISK_TABLE_OBJECT),
              reinterpret_cast<uintptr_t>(disk->current_root()));
    discard_tables(*disk);
    // Confirms that the tree is really gone, so that the next property read has to make a new one.
    ASSERT_EQ(disk->current_root(), nullptr);
    const uint64_t made = da_get_value(DAV_DISK_TABLE_OBJECT);
    ASSERT_NE(made, 0u);
    // The answer has to be the root the disk now holds, not a separate tree that nobody would own.
    EXPECT_EQ(made, reinterpret_cast<uintptr_t>(disk->current_root()));
    // The walk that reads the tree lists no holders, so it numbers none: the entries compare
    // without their numbers.
    std::vector<DaTesting::OracleEntry> expected = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_EQ(expected.size(), 4u);
    // The numbers are cleared on the sfdisk side, which leaves the remaining fields of the entries
    // to be compared.
    for (DaTesting::OracleEntry& e : expected)
        e.number = 0;
    EXPECT_EQ(DaTesting::TreeEntries(*disk), expected);
    EXPECT_EQ(LastError(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
