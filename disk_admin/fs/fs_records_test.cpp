// The volume list: records found or made for a holder's range, their detection and analysis
// through the content layer's entries, the refresh rules over a volume's write count, and the
// deletions, which never leave a holder's file system pointing at a deleted record.
#include "disk_admin/fs/fs_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/fs/volume_queries.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/volume/vol_handler.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;

// A handler that counts writes as the test says and can take itself in ignore-all mode.
class CountingHandler : public vol_handler {
public:
    [[nodiscard]] bool write_count(uint64_t* count) const override {
        *count = writes;
        return true;
    }
    uint64_t writes = 0;
};

struct ReportedError {
    uint32_t holderId;
    uint32_t code;
    uint32_t errorCode;
    da_error_flag flag;
};
std::vector<ReportedError> reported;

void RecordError(holder*, uint32_t id, uint32_t code, const Common::Error& error,
                 da_error_flag flag) {
    reported.push_back({id, code, error.GetCode(), flag});
}

// Empties the list when it goes: declared after a test's holders, it goes before them, so that no
// record outlives the holder it is bound to.
struct ListGuard {
    ~ListGuard() { da_volumes().clear(); }
};

class VolumeList : public ::testing::Test {
protected:
    void SetUp() override {
        set_da_fs_codes_enabled(true);
        da_volumes().clear();
        reported.clear();
    }
    void TearDown() override {
        da_volumes().clear();
        set_da_fs_codes_enabled(false);
    }

    std::unique_ptr<SparsePlainDisk> disk =
        std::make_unique<SparsePlainDisk>(Fdisk::Mbr::Testing::MakeDisk(1 << 16, {}));
    Fdisk::Testing::ContentStandIn content;
};

TEST_F(VolumeList, RecordForMakesBindsAndDetects) {
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    std::atomic<uint8_t> cancel{0};
    da_fs_record* record = da_fs_record_for(&h, &cancel, 1, disk.get(), 2048, 4096);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bound_holder, &h);
    EXPECT_EQ(record->params.start, 2048u);
    EXPECT_EQ(record->params.sectorCount, 4096u);
    EXPECT_EQ(record->params.sectorSize, 512u);
    EXPECT_EQ(record->params.cancelFlag, &cancel);
    EXPECT_EQ(record->params.candidateTypes, -1);
    EXPECT_EQ(record->detected, 1);
    // Mode 1 detects with the volume's lock (job 0x101).
    EXPECT_EQ(content.jobFlags, std::vector<uint32_t>{Fdisk::ContentJob::kAnalyze});
    EXPECT_EQ(record->numbers[0], h.partition_number(0));
    EXPECT_EQ(da_volumes().count(), 1u);

    // A bound record is not found again for another holder of the same range.
    da_fs_record* other = da_fs_record_for(nullptr, nullptr, 0, disk.get(), 2048, 4096);
    EXPECT_NE(other, record);
    EXPECT_EQ(other->bound_holder, nullptr);
    EXPECT_EQ(other->letters[0], kNoLetter);
    EXPECT_EQ(other->numbers[2], kNoNumber);
    EXPECT_EQ(content.jobFlags.size(), 1u);  // mode 0: no detection
    // An unbound one is found for a range it covers.
    EXPECT_EQ(da_volumes().find(disk.get(), 2048, 100), other);
    EXPECT_EQ(da_volumes().find(disk.get(), 2048, 5000), nullptr);
    EXPECT_EQ(da_volumes().count(), 2u);
}

TEST_F(VolumeList, DetectionWhileCodesAreOffUsesThePlainDetection) {
    set_da_fs_codes_enabled(false);
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    da_fs_record* record = da_fs_record_for(&h, nullptr, 1, disk.get(), 2048, 4096);
    EXPECT_TRUE(content.jobFlags.empty());
    EXPECT_EQ(content.detections, 1u);
    EXPECT_EQ(record->detected, 1);
}

TEST_F(VolumeList, OverlapsCountOneSectorOfSlack) {
    da_fs_record* record = da_fs_record_for(nullptr, nullptr, 0, disk.get(), 100, 100);
    struct Case {
        uint64_t first, count;
        bool meets;
    };
    const Case cases[] = {
        {150, 10, true}, {200, 10, true}, {201, 10, false},
        {50, 49, true},  {50, 48, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        EXPECT_EQ(da_volumes().find_overlapping(disk.get(), c.first, c.count) == record, c.meets);
    }
    EXPECT_EQ(da_volumes().find_overlapping(nullptr, 150, 10), nullptr);
    EXPECT_EQ(da_volumes().delete_overlapping(disk.get(), 150, 1), 1u);
    EXPECT_EQ(da_volumes().count(), 0u);
}

// A record deleted by a changed range lets its holder's file system go of it first.
TEST_F(VolumeList, DeletingARecordUnbindsItsFileSystem) {
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    auto* fs = new virt_fs;
    h.set_user_data(fs);
    fs->fs_record = da_fs_record_for(&h, nullptr, 0, disk.get(), 2048, 4096);
    EXPECT_EQ(da_volumes().delete_overlapping(disk.get(), 4000, 10), 1u);
    EXPECT_EQ(fs->fs_record, nullptr);
    bool changed = true;
    EXPECT_TRUE(fs->update_fs_info(0, &changed).IsEmpty());
    EXPECT_FALSE(changed);
}

TEST_F(VolumeList, UnboundRecordsGoAndSeenMarksClear) {
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    da_fs_record* bound = da_fs_record_for(&h, nullptr, 0, disk.get(), 2048, 4096);
    (void)da_fs_record_for(nullptr, nullptr, 0, disk.get(), 9000, 10);
    bound->seen = 1;
    da_volumes().clear_seen();
    EXPECT_EQ(bound->seen, 0);
    da_volumes().delete_unbound();
    EXPECT_EQ(da_volumes().count(), 1u);
    da_volumes().unbind_all();
    EXPECT_EQ(bound->bound_holder, nullptr);
    da_volumes().delete_unbound();
    EXPECT_EQ(da_volumes().count(), 0u);
}

// The analysis runs once; a write to the volume makes it run again, except while the volume is
// taken in ignore-all mode (unless bit 4 asks for it).
TEST_F(VolumeList, RefreshFollowsTheVolumesWriteCount) {
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    auto* handler = new CountingHandler;
    attach_volume_handler(h, handler);
    da_fs_record* record = da_fs_record_for(&h, nullptr, 0, disk.get(), 2048, 4096);
    bool changed = false;
    EXPECT_TRUE(refresh_fs_record(*record, 0, &changed).IsEmpty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(record->seen, 1);
    EXPECT_EQ(record->params.valid, 1);
    EXPECT_EQ(content.jobFlags, std::vector<uint32_t>{Fdisk::ContentJob::kCheck});
    EXPECT_TRUE(refresh_fs_record(*record, 0, &changed).IsEmpty());
    EXPECT_FALSE(changed);

    handler->writes = 5;
    handler->set_flags(vol_handler::kTaken | vol_handler::kIgnoreAll);
    EXPECT_FALSE(record->needs_refresh(0));
    EXPECT_TRUE(record->needs_refresh(kRefreshEvenIgnored));
    EXPECT_EQ(record->params.writeCount(), 5u);
    handler->set_flags(0);
    EXPECT_TRUE(refresh_fs_record(*record, 0, &changed).IsEmpty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(content.jobFlags.size(), 2u);
}

// A failed analysis goes to the error slot with message 26 unless quiet; a cancelled one never.
TEST_F(VolumeList, FailedAnalysisIsReportedUnlessQuietOrCancelled) {
    Platform::ScopedHook<da_error_callback> hook(da_error_callback_slot(), &RecordError);
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    struct Case {
        uint32_t code;
        uint32_t flags;
        size_t reports;
    };
    const Case cases[] = {{0x1003EB, kRefreshReportedOnly, 1},
                          {0x1003EB, 0, 1},
                          {0x1003EB, kRefreshQuiet, 0},
                          {0x70022, 0, 0}};
    // A disk that fails every read makes the stand-in's analysis fail with the disk's error.
    for (const Case& c : cases) {
        reported.clear();
        da_volumes().clear();
        Platform::ScopedHook<Fdisk::ContentService> failing(
            Platform::SlotOf<Fdisk::ContentService>(), [&] {
                Fdisk::ContentService service;
                service.job = [&](uint32_t, PartitionParameters*, PartitionParameters*,
                                  PartitionParameters*, const FsOptions&, uint8_t*) {
                    return Common::Error(0x5445535400000001ull, c.code);
                };
                return service;
            }());
        da_fs_record* record = da_fs_record_for(&h, nullptr, 0, disk.get(), 2048, 4096);
        EXPECT_EQ(refresh_fs_record(*record, c.flags, nullptr).GetCode(), c.code);
        ASSERT_EQ(reported.size(), c.reports);
        if (c.reports == 0)
            continue;
        EXPECT_EQ(reported[0].holderId, 221u);
        EXPECT_EQ(reported[0].code, kRefreshMessage);
        EXPECT_EQ(reported[0].flag, (c.flags & kRefreshReportedOnly) != 0
                                        ? da_error_flag::kReportedOnly
                                        : da_error_flag::kOperationEnded);
    }
}

// The file system takes the record's parameters after a refresh, with the new label it is
// meant to get.
TEST_F(VolumeList, UpdateFsInfoTakesTheRecordAndTheNewLabel) {
    partition_holder h(disk.get(), 2048, 4096, 0, nullptr, 221);
    const ListGuard guard;
    virt_fs fs;
    fs.fs_record = da_fs_record_for(&h, nullptr, 0, disk.get(), 2048, 4096);
    fs.params.trackedSectors[0] = 77;
    fs.fs_options.SetVolumeLabel = true;
    std::memcpy(fs.fs_options.VolumeLabel, "NEW", 4);
    bool changed = false;
    EXPECT_TRUE(fs.update_fs_info(0, &changed).IsEmpty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(fs.params.valid, 1);
    EXPECT_EQ(fs.params.start, 2048u);
    EXPECT_EQ(fs.params.trackedSectors[0], 77u);
    EXPECT_STREQ(reinterpret_cast<const char*>(fs.params.volumeLabel), "NEW");
    // A clone keeps everything but the owner.
    fs.owner = std::make_unique<virt_fs_owner>();
    fs.extra_word = 9;
    std::unique_ptr<user_holder_data> copy(fs.clone());
    auto* cloned = dynamic_cast<virt_fs*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->extra_word, 9u);
    EXPECT_EQ(cloned->fs_record, fs.fs_record);
    EXPECT_EQ(cloned->owner, nullptr);
}

// The volume queries bind the record to a handler with an open device and give it its range
// back; detection with mode 0 takes no lock.
class LockingHandler : public vol_handler {
public:
    [[nodiscard]] uint64_t device_handle() const override { return 3; }
    [[nodiscard]] bool lock_volume() override {
        ++locks;
        return lockWorks;
    }
    [[nodiscard]] uint64_t unlock_volume(uint32_t) override {
        ++unlocks;
        return 0;
    }
    bool lockWorks = true;
    uint32_t locks = 0, unlocks = 0;
};

TEST_F(VolumeList, VolumeQueriesBindAndLock) {
    LockingHandler handler;
    handler.SetSectorSize(512);
    handler.SetLastSector(999);
    PartitionParameters params;
    params.disk = disk.get();
    params.sectorSize = 512;
    params.start = 2048;
    params.sectorCount = 4096;
    Fdisk::ContentService service;
    PartitionParameters seen;
    service.job = [&](uint32_t, PartitionParameters* t, PartitionParameters*, PartitionParameters*,
                      const FsOptions&, uint8_t*) {
        seen = *t;
        return Common::Error();
    };
    service.detect = [&](PartitionParameters& t) {
        seen = t;
        return Common::Error();
    };
    Platform::ScopedHook<Fdisk::ContentService> scoped(Platform::SlotOf<Fdisk::ContentService>(),
                                                       std::move(service));
    EXPECT_TRUE(da_analyse_volume(params, &handler, false).IsEmpty());
    EXPECT_EQ(seen.disk, &handler);
    EXPECT_EQ(seen.start, 0u);
    EXPECT_EQ(seen.sectorCount, 1000u);
    EXPECT_EQ(params.disk, disk.get());
    EXPECT_EQ(params.start, 2048u);
    EXPECT_EQ(params.sectorCount, 4096u);

    EXPECT_TRUE(da_detect_volume_fs(params, &handler, 0).IsEmpty());
    EXPECT_EQ(handler.locks, 0u);
    EXPECT_TRUE(da_detect_volume_fs(params, &handler, 1).IsEmpty());
    EXPECT_EQ(handler.locks, 1u);
    EXPECT_EQ(handler.unlocks, 1u);
    // Neither the lock nor query_30 took it: nothing to give back.
    handler.lockWorks = false;
    EXPECT_TRUE(da_detect_volume_fs(params, &handler, 1).IsEmpty());
    EXPECT_EQ(handler.unlocks, 1u);
}

// Which error a record keeps once a driver refused its volume: the analysis decides. Where it
// found no file system the refusal says more (the analysis's error follows as its cause); where
// it found one and failed its error stays, the refusal its cause; a volume it took keeps no
// error; a refusal noted twice is noted once.
TEST(VolumeRefusalRule, TheAnalysisDecidesWhichErrorTheRecordKeeps) {
    const Common::Error refusal(0x51, 0x4000D, "The FAT boot sector fails a check");
    const Common::Error unknown(0x52, 0x70005, "Invalid format");
    Common::Error withCause(0x53, 0x7000A, "Unsupported file system version");
    withCause.SetCause(Common::Error(0x54, 0x70002));
    struct Case {
        const char* name;
        int32_t fsType;
        uint8_t valid;
        Common::Error analysis;
        uint32_t code;   // of the kept error; 0 for none
        uint32_t cause;  // of its cause; 0 for none
    };
    const Case cases[] = {
        {"analysed", FS_TYPE_EXT3, 1, Common::Error(), 0, 0},
        {"nothing found with an error", 0, 0, unknown, 0x4000D, 0x70005},
        {"nothing found", 0, 0, Common::Error(), 0x4000D, 0},
        {"refused by the analysis", FS_TYPE_FAT16, 0, unknown, 0x70005, 0x4000D},
        {"refused with a cause of its own", FS_TYPE_EXT2, 0, withCause, 0x7000A, 0x70002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartitionParameters params;
        params.fsType = c.fsType;
        params.valid = c.valid;
        params.error = c.analysis;
        EXPECT_EQ(da_fs_error_with_refusal(params, Common::Error()).GetRecord(),
                  c.analysis.GetRecord());
        params.error = da_fs_error_with_refusal(params, refusal);
        EXPECT_EQ(params.error.IsEmpty() ? 0u : params.error.GetCode(), c.code);
        const Common::Error cause = params.error.GetCause();
        EXPECT_EQ(cause.IsEmpty() ? 0u : cause.GetCode(), c.cause);
        // Noted again (the refresh after the opener's caller): the same chain.
        const Common::Error again = da_fs_error_with_refusal(params, refusal);
        EXPECT_EQ(again.IsEmpty() ? 0u : again.GetCode(), c.code);
        EXPECT_EQ(again.GetCause().IsEmpty() ? 0u : again.GetCause().GetCode(), c.cause);
        EXPECT_TRUE(again.GetCause().GetCause().IsEmpty() || c.cause == 0x70002u);
    }
    // The analysis's own error is left as it was.
    EXPECT_TRUE(unknown.GetCause().IsEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
