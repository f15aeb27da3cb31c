// The read side of the numeric-id interface: the partition-parameters table, the option bits, the
// last-error rules, the groups' missing selections, the record view and the disk signature that
// must not be written in model-only mode.
#include "disk_admin/api/da_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/partition_parameters.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::SparsePlainDisk;

// Copies the text out at once, because the address belongs to a buffer that a later read may
// overwrite. Address 0 becomes an empty string, so a missing text fails the comparison instead of
// being dereferenced.
std::u16string TextAt(uint64_t address) {
    return address == 0 ? std::u16string()
                        : std::u16string(reinterpret_cast<const char16_t*>(address));
}

// Goes through da_get_value itself, so it must directly follow the read under test: a read of
// another id in between would replace the error being checked.
uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

PartitionParameters Filled() {
    PartitionParameters p;
    p.start = 0x1'2345'6789ull;  // beyond 32 bits: answered whole
    p.sectorCount = 0x2'0000'0001ull;
    p.fsType = 9;
    p.blockSize = 8;
    p.blockCount = 0x1'0000'0000ull;
    p.freeBlocks = 0x8000'0000ull;
    p.ReservedSectors = 4;
    p.FATCount = 2;
    p.FATSize = 256;
    p.RootSize = 32;
    // These three bits are what ids 111, 298 and 117 answer as 2 in the table test; the other
    // eight option ids then have to answer 1.
    p.FSOptions = 0x1 | 0x10 | 0x400;
    p.BytesPerInode = 106;
    p.fsSize = 0x3'0000'0000ull;
    p.fsFlags = 258;
    p.SafeShrinkSize = 0x4'0000'0000ull;
    p.valid = 1;
    return p;
}

// Some expected values are computed from the record rather than stored in it. Id 119 is RootSize
// 32 times 16, which is 512; id 246 is 12, from type 9 with option 0x1; id 249 is blockSize 8
// times 0x80000000 free blocks, which is 0x400000000 and only fits in 64 bits.
TEST(PartitionParameterTable, FieldsByIdWholeAndDerived) {
    const PartitionParameters p = Filled();
    struct Case {
        uint32_t id;
        uint64_t value;
    } cases[] = {
        {26, 1},
        {99, 0x1'2345'6789ull},
        {120, 0x2'0000'0001ull},
        {101, 8},
        {103, 4},
        {104, 2},
        {105, 9},
        {106, 106},
        {119, 32 * 16},
        {187, 0x1'0000'0000ull},
        {189, 0x8000'0000ull},
        {192, 1},
        {245, 256},
        {246, 12},
        {249, 8 * 0x8000'0000ull},
        {254, 0},
        {257, 0x3'0000'0000ull},
        {258, 258},
        {271, 1},
        {279, 0x4'0000'0000ull},
        // Option bits: 2 when set, 1 when clear.
        {111, 2},
        {112, 1},
        {113, 1},
        {114, 1},
        {115, 1},
        {116, 1},
        {117, 2},
        {297, 1},
        {298, 2},
        {299, 1},
        {300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        (void)da_get_value(DAV_COMPUTER_ID);  // clears the last error
        EXPECT_EQ(da_get_partition_parameter(c.id, &p), c.value);
        // Id 254 answers 0 as a real value, so only the zero error tells it apart from an id the
        // record does not answer.
        EXPECT_EQ(LastError(), 0u);
    }
    // The label and the serial are answered as addresses inside the caller's own record, not as
    // copies, so they are good only as long as that record lives.
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_LABEL, &p),
              reinterpret_cast<uintptr_t>(p.volumeLabel));
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_SERIAL, &p),
              reinterpret_cast<uintptr_t>(p.volumeId));
    // An id the record does not answer sets 6; a missing record leaves the error as it is.
    (void)da_get_value(DAV_COMPUTER_ID);
    EXPECT_EQ(da_get_partition_parameter(DAV_PART_ACTIVE, &p), 0u);
    EXPECT_EQ(LastError(), 6u);
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_START, nullptr), 0u);
    // The 6 is the one left by the DAV_PART_ACTIVE read, which is why the null call comes second.
    EXPECT_EQ(LastError(), 6u);
}

// The FAT width follows from the type and option 0x1 together: type 9 gives 12 with the option and
// 16 without it, while type 10 stays 32 even with it set. Type 7 shows that a record can be
// capable and still have no FAT bits.
TEST(PartitionParameterTable, FatBitsCapabilityAndErrorText) {
    struct Case {
        int32_t type;
        uint32_t options;
        uint64_t bits;
        uint64_t capable;
    } cases[] = {{9, 0x1, 12, 1}, {9, 0, 16, 1}, {10, 0x1, 32, 1}, {7, 0, 0, 1},
                 {5, 0, 0, 0},    {0, 0, 0, 0},  {11, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PartitionParameters p;
        p.fsType = c.type;
        p.FSOptions = c.options;
        EXPECT_EQ(da_get_partition_parameter(DAV_PP_FAT_BITS, &p), c.bits);
        EXPECT_EQ(da_get_partition_parameter(DAV_PP_FS_CAPABLE, &p), c.capable);
    }
    PartitionParameters p;
    EXPECT_EQ(TextAt(da_get_partition_parameter(DAV_PP_ERROR_TEXT, &p)), u"No error");
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_ANALYSED, &p), 0u);  // no label-bearing type
    p.fsType = 8;                                                    // HPFS takes no label here
    // A non-zero block count keeps the 0 below from being put down to an empty record; the type
    // has to be what decides it.
    p.blockCount = 10;
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_ANALYSED, &p), 0u);
    p.error = Common::Error(0x4441505201000001ull, 0x40001, u"read failed");
    // The code is the error's second argument; the 64-bit first argument is not part of this
    // answer.
    EXPECT_EQ(da_get_partition_parameter(DAV_PP_ERROR_CODE, &p), 0x40001u);
    EXPECT_EQ(TextAt(da_get_partition_parameter(DAV_PP_ERROR_TEXT, &p)), u"read failed");
}

// Ids 111 to 117 and 201 to 207 run in parallel, so 114 and 204 both give 0x20. Ids 297 to 300
// fill the gaps in that sequence, and together the eleven bits cover 0x1 to 0x400 once each.
TEST(OptionBits, OneMapForPropertiesAndCommands) {
    const uint32_t bits[] = {0x1, 0x2, 0x4, 0x20, 0x40, 0x200, 0x400};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(da_option_bit(111 + i), bits[i]);
        EXPECT_EQ(da_option_bit(201 + i), bits[i]);
    }
    EXPECT_EQ(da_option_bit(297), 0x8u);
    EXPECT_EQ(da_option_bit(298), 0x10u);
    EXPECT_EQ(da_option_bit(299), 0x80u);
    EXPECT_EQ(da_option_bit(300), 0x100u);
    // These are 0 and the ids just outside each range, where an off-by-one in the range checks
    // would show up.
    for (const uint32_t other : {0u, 110u, 118u, 200u, 208u, 296u, 301u})
        EXPECT_EQ(da_option_bit(other), 0u) << other;
}

TEST(LastError, ReadTwiceKeepsItAnyOtherReadClearsIt) {
    da_manager().reset(false, 0, false);
    EXPECT_EQ(da_get_value(DAV_DISK_SECTOR_SIZE), 0u);  // no disk selected
    EXPECT_EQ(LastError(), 3u);
    EXPECT_EQ(LastError(), 3u);
    (void)da_get_value(DAV_COMPUTER_ID);
    EXPECT_EQ(LastError(), 0u);
}

// Nearly every answer here is 0, so the error read after it carries the meaning: 3 for no disk, 7
// for no partition, 0x13 for no computer. The zero errors in between also show that a code does
// not leak into the next successful read.
TEST(Groups, MissingSelections) {
    da_manager().reset(false, 0, false);
    da_manager().select_computer(nullptr);
    EXPECT_EQ(da_get_value(DAV_DISK_SECTOR_SIZE), 0u);
    EXPECT_EQ(LastError(), 3u);
    EXPECT_EQ(da_get_value(DAV_DISK_ID), 0u);  // the selected disk id needs no disk
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_PART_START), 0u);
    EXPECT_EQ(LastError(), 7u);
    EXPECT_EQ(da_get_value(DAV_PART_NUMBER), 0u);  // no holder: 0 without an error
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_PART_CURSOR), 0u);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_IS_ARCHIVE), 0u);
    EXPECT_EQ(LastError(), 0x13u);
    // Here the answer for a missing selection is all ones, not 0, so a caller cannot test this id
    // for zero as it can the others.
    EXPECT_EQ(da_get_value(DAV_ARCHIVE_DISK_INDEX), 0xFFFFFFFFu);
    EXPECT_EQ(LastError(), 0x13u);
    EXPECT_EQ(da_get_value(DAV_LIMIT_SIZE_MIN), 0u);
    EXPECT_EQ(LastError(), 1u);
    EXPECT_EQ(TextAt(da_get_value(DAV_SELECTION_PATH)), u"\\local");
    EXPECT_EQ(TextAt(da_get_value(DAV_ERROR_TEXT)), u"No error");
}

// 291 is the selected computer's own restart flag (letters_changed); 191 is that flag of any
// computer.
TEST(Groups, RestartFlagOfTheSelectedComputer) {
    auto* flagged = new DaTesting::TestComputer;
    auto* other = new DaTesting::TestComputer;
    register_computer(flagged);
    register_computer(other);
    da_manager().reset(false, 0, false);
    da_manager().select_computer(other);
    // Both ids are read before any flag is set, so that the later 1s can only come from
    // set_letters_changed.
    EXPECT_EQ(da_get_value(DAV_COMPUTER_VALUE_291), 0u);
    EXPECT_EQ(da_get_value(DAV_ANY_COMPUTER_CHANGED), 0u);
    flagged->set_letters_changed(true);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_VALUE_291), 0u) << "another computer's flag";
    EXPECT_EQ(da_get_value(DAV_ANY_COMPUTER_CHANGED), 1u);
    da_manager().select_computer(flagged);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_VALUE_291), 1u);
    EXPECT_EQ(LastError(), 0u);
    da_manager().select_computer(nullptr);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_VALUE_291), 0u);
    // A 0 from this id means a clear flag only when the error is 0 too; with no computer selected
    // it comes with 0x13.
    EXPECT_EQ(LastError(), 0x13u);
    da_shutdown();
    da_manager().reset(false, 0, false);
}

// Gives each test one registered computer with one selected disk of 65536 sectors, holding
// partitions at sectors 2048 and 10240. The file-system codes switch and the manager are shared
// beyond the fixture, so the destructor puts both back.
class SelectedDisk : public ::testing::Test {
protected:
    SelectedDisk() {
        set_da_fs_codes_enabled(true);
        computer_ = new DaTesting::TestComputer;
        register_computer(computer_);
        disk_ = Add(0);
        // Builds the holder list that the partition test walks, so the disk has to be appended
        // first. EXPECT is used because ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(refresh_holders(computer_, 0, nullptr).IsEmpty());
        disk_->set_nt_disk_signature(0x1234ABCD);
        da_manager().reset(false, 0, false);
        // The selection comes after the reset, which leaves no disk selected.
        da_manager().select_disk(disk_);
    }
    ~SelectedDisk() override {
        set_da_fs_codes_enabled(false);
        da_shutdown();
        da_manager().reset(false, 0, false);
    }
    // The two partitions touch: 2048 plus 8192 is 10240. Holders are not refreshed here, so a disk
    // added inside a test has only its table and signature set up.
    SparsePlainDisk* Add(uint32_t signature) {
        auto* disk = new SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(
            1 << 16, {{0, {{{0x83, 2048, 8192}, {0x07, 10240, 8192}, {}, {}}}}}));
        disk->set_present(true);
        disk->set_nt_disk_signature(signature);
        computer_->append_disk(disk);
        return disk;
    }
    // Counts the write requests in the whole log of disk_, not those of other added disks. Setup
    // may already have written, so compare two counts instead of expecting zero.
    [[nodiscard]] size_t Writes() {
        size_t n = 0;
        for (const auto& r : disk_->Device().Requests())
            n += r.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
        return n;
    }

    DaTesting::TestComputer* computer_ = nullptr;
    SparsePlainDisk* disk_ = nullptr;
};

TEST_F(SelectedDisk, SizesAreWholeAndTheGroupsFindTheDisk) {
    // This is the number of the last sector, not the sector count: 65535 for 65536 sectors.
    EXPECT_EQ(da_get_value(DAV_DISK_LAST_SECTOR), (1u << 16) - 1);
    EXPECT_EQ(da_get_value(DAV_DISK_SECTOR_SIZE), 512u);
    EXPECT_EQ(da_get_value(DAV_DISK_BYTES_PER_SECOND), 1000u);
    EXPECT_EQ(da_get_value(DAV_DISK_COUNT), 1u);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ANY), 1u);
    EXPECT_EQ(da_get_value(DAV_DISK_CHAIN_LENGTH), 1u);
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE), 0x1234ABCDu);
    EXPECT_EQ(LastError(), 0u);
}

// In model-only mode a duplicate signature is not renewed: nothing is written, and the read
// fails with 22. With real operations the signature is made unique on the disk.
TEST_F(SelectedDisk, DuplicateSignatureIsRenewedOnlyWithRealOperations) {
    (void)Add(0x1234ABCD);
    da_manager().model_only = 1;
    const size_t writes = Writes();
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE), 0u);
    EXPECT_EQ(LastError(), 22u);
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE_2), 0u);
    EXPECT_EQ(LastError(), 22u);
    EXPECT_EQ(Writes(), writes);

    da_manager().model_only = 0;
    // This read has a side effect: finding the signature on two disks, it writes a new one to the
    // selected disk before answering.
    const uint64_t renewed = da_get_value(DAV_DISK_SIGNATURE);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_NE(renewed, 0x1234ABCDu);
    EXPECT_GT(Writes(), writes);
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE_2), renewed);  // unique now: read again unchanged
}

TEST_F(SelectedDisk, PartitionGroupAndRecordView) {
    holder* first = nullptr;
    // The loop runs to the end of the list, and the null check keeps the earliest volume, which is
    // the 0x83 partition at 2048.
    for (holder* h = disk_->holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_volume() && first == nullptr)
            first = h;
    ASSERT_NE(first, nullptr);
    da_manager().select_holder(first);
    EXPECT_EQ(da_get_value(DAV_PART_START), 2048u);
    EXPECT_EQ(da_get_value(DAV_PART_SIZE), 8192u);
    EXPECT_EQ(da_get_value(DAV_PART_TYPE), 0x83u);
    EXPECT_EQ(da_get_value(DAV_PART_ID), first->id());
    EXPECT_EQ(da_get_value(DAV_PART_DISK_ID), disk_->serial_id());
    EXPECT_EQ(da_get_value(DAV_PART_IS_VOLUME), 1u);
    EXPECT_EQ(da_get_value(DAV_PART_CURSOR), reinterpret_cast<uintptr_t>(first));
    EXPECT_EQ(LastError(), 0u);

    // The record view answers from the record under the cursor, not the selected partition.
    da_state& s = da_api_state();
    s.record_view = 1;
    s.record_cursor = nullptr;
    // The partition is still selected, yet the empty cursor alone produces the same 0 and error 7
    // as having no partition.
    EXPECT_EQ(da_get_value(DAV_PART_START), 0u);
    EXPECT_EQ(LastError(), 7u);
    EXPECT_EQ(da_get_value(DAV_DISK_SECTOR_SIZE), 512u);  // the disk group still answers
    // Only the first of the three snapshots is given, so the reads below can be answered from that
    // one alone.
    da_operation_record* r =
        da_add_operation_record(8, snapshot(*first, nullptr), nullptr, nullptr, 0, 0);
    s.record_cursor = r;
    EXPECT_EQ(da_get_value(DAV_PART_START), 2048u);
    EXPECT_EQ(da_get_value(DAV_PART_IS_VOLUME), 1u);
    EXPECT_EQ(da_get_value(DAV_PART_IS_PLAIN), 0u);
    EXPECT_EQ(da_get_value(DAV_OP_RESULT_FLAGS), 0u);  // the first record
    EXPECT_EQ(da_get_value(DAV_RECORD_KIND), 8u);
    s.record_view_new = 1;  // no "new" snapshot: 0 without trying the others
    EXPECT_EQ(da_get_value(DAV_PART_START), 0u);
    s.record_view_new = 0;
    s.record_view = 0;
    // The state is shared with later tests, so the view is switched off again. The cursor is
    // dropped before the records are cleared, or it would point to a record that is gone.
    s.record_cursor = nullptr;
    da_operation_records().clear();
}

}  // namespace CORVALEN_UNIT
}  // namespace
