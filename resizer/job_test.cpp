// The job over stand-in processors registered by the test: detection order, the steps each flag
// word runs, refusals before any I/O, disk errors, cancellation, the damaged byte, memory
// exhaustion, foreign exceptions, the snapshot check and the label job's retry.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "disk_admin/testing/scripted_snapshot.h"
#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/job.h"
#include "resizer/registry.h"
#include "resizer/testing/stand_in_processor.h"
#include "tests/support/shell.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

// Bytes of address space the process has mapped.
uint64_t CurrentAddressSpace() {
    // The first number in statm is the total mapped size in pages, so it is multiplied by the page
    // size to give bytes.
    std::ifstream status("/proc/self/statm");
    uint64_t pages = 0;
    status >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

using Fdisk::Testing::MemoryDisk;
using Testing::Journal;
using Testing::Outcome;
using Testing::ScopedStandIns;
using Testing::Script;

// Joins the calls with single spaces so that one string comparison covers both which calls were
// made and their order.
std::string Joined() {
    std::string all;
    for (const std::string& entry : Journal()) {
        all += (all.empty() ? "" : " ") + entry;
    }
    return all;
}

PartitionParameters Record(Fdisk::SimpleDisk* disk, uint64_t start, uint64_t count,
                           int32_t type = 0, int32_t candidates = 0) {
    PartitionParameters record;
    record.disk = disk;
    // A record without a disk still needs a sector size, and 512 stands in; the refusal tests rely
    // on building such records.
    record.sectorSize = disk != nullptr ? disk->GetSectorSize() : 512;
    record.start = start;
    record.sectorCount = count;
    record.fsType = type;
    record.candidateTypes = candidates;
    return record;
}

// The superblocks list scripts the types that must not succeed; a registered type left out of it
// opens normally. The code is expected in the returned error and in the record, the type in the
// record's fsType.
struct DetectCase {
    const char* name;
    int32_t stored;
    int32_t candidates;
    std::vector<std::pair<int32_t, Outcome>> superblocks;
    const char* journal;
    uint32_t code;
    int32_t type;
};

TEST(ResizerJob, DetectionTriesTheStoredTypeThenTheCandidatesInOrder) {
    const int32_t all = 0x6FC;
    const DetectCase cases[] = {
        {"nothing to try gives the sector copier", 0, 0, {}, "0:ReadSuperblock", 0, 0},
        {"stored type first", 7, all, {}, "7:ReadSuperblock", 0, 7},
        {"unrecognised ones are skipped",
         7,
         all,
         {{7, Outcome::kInvalidFileSystem}, {2, Outcome::kInvalidFileSystem}},
         "7:ReadSuperblock 2:ReadSuperblock 5:ReadSuperblock",
         0,
         5},
        {"any other error ends detection",
         0,
         all,
         {{2, Outcome::kFail}},
         "2:ReadSuperblock",
         0x7000e,
         0},
        {"a damaged superblock keeps its type",
         0,
         all,
         {{2, Outcome::kInvalidFileSystem}, {5, Outcome::kErrorInSuperblock}},
         "2:ReadSuperblock 5:ReadSuperblock",
         0x7000a,
         5},
        {"nothing recognised on type 0 gives the sector copier",
         0,
         1 << 2 | 1 << 5,
         {{2, Outcome::kInvalidFileSystem}, {5, Outcome::kInvalidFileSystem}},
         "2:ReadSuperblock 5:ReadSuperblock 0:ReadSuperblock",
         0,
         0},
        {"nothing recognised on a stored type fails",
         9,
         1 << 2,
         {{9, Outcome::kInvalidFileSystem}, {2, Outcome::kInvalidFileSystem}},
         "9:ReadSuperblock 2:ReadSuperblock",
         0x70005,
         0},
        {"only the candidate bits count", 0, 1 << 3 | 1 << 12 | 1, {}, "0:ReadSuperblock", 0, 0},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Type 3 stays unregistered: its candidate bit is ignored.
        ScopedStandIns standIns({0, 2, 5, 7, 9});
        for (const auto& [type, outcome] : c.superblocks) {
            Script(type).readSuperblock = outcome;
        }
        MemoryDisk disk(64);
        PartitionParameters record = Record(&disk, 0, 64, c.stored, c.candidates);
        const Common::Error error = DetectFileSystem(record);
        EXPECT_EQ(Joined(), c.journal);
        EXPECT_EQ(error.GetCode(), c.code) << TextOf(error);
        EXPECT_EQ(record.fsType, c.type);
        EXPECT_EQ(record.error.GetCode(), c.code);
        // A failed detection also takes back the valid mark and the candidate bits, so the record
        // cannot be mistaken for a detected one.
        if (c.code != 0) {
            EXPECT_EQ(record.valid, 0);
            EXPECT_EQ(record.candidateTypes, 0);
        }
    }
}

// One flag word with the target type put in the options. In the journal the number before each
// colon is the type of the processor called.
struct StepCase {
    uint32_t flags;
    int32_t fs;
    const char* journal;
};

TEST(ResizerJob, FlagWordsRunTheirSteps) {
    const StepCase cases[] = {
        {0x100, 0, "5:ReadSuperblock"},
        {0x101, 0, "5:ReadSuperblock 5:ReadControlStructures(1,none)"},
        {0x300, 0, "5:ReadSuperblock 5:ReadControlStructures(0,none)"},
        {0x304, 0, "5:ReadSuperblock 5:ReadControlStructures(4,none)"},
        {0x1100, 0, "5:ReadSuperblock 5:SetVolumeLabel"},
        {0xa300, 5,
         "5:ReadSuperblock 5:ReadControlStructures(0,none) 5:CalculateParameters(source) 5:Resize"},
        {0xa300, 0,
         "0:ReadSuperblock 0:SetParameters 0:ReadControlStructures(0,none) "
         "0:CalculateParameters(source) 0:Resize"},
        {0x2800, 5, "5:SetParameters 5:CalculateParameters(source)"},
        {0x2800, 0, "0:SetParameters 0:CalculateParameters(source)"},
        {0x2000, 5, "5:CalculateParameters(none)"},
        {0x6000, 5, "5:CalculateParameters(none) 5:Format"},
        {0x20800, 0, "0:SetParameters 0:UpdateBootSector"},
        {0x40101, 0, "5:ReadSuperblock 5:ReadControlStructures(1,none) 5:GetBitmap"},
        {0x40103, 0, "5:ReadSuperblock 5:ReadControlStructures(3,none) 5:GetBitmap"},
        {0x80100, 0, "5:ReadSuperblock"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.fs));
        ScopedStandIns standIns({0, 5});
        MemoryDisk disk(256);
        // The record is not marked valid, which is why every check in the table is expected to get
        // "none" instead of known parameters.
        PartitionParameters source = Record(&disk, 0, 100, 5, 0x6FC);
        source.fsSize = 100;
        source.blockSize = 1;
        source.blockCount = 100;
        PartitionParameters destination = Record(&disk, 100, 100);
        FsOptions options;
        options.FS = c.fs;
        Bitmap bitmap, records, unchanged;
        NumberArray bounds;
        DigestList digests;
        JobResults results{&bitmap, &bounds, &records, &digests, &unchanged};
        // 0x2000 is the destination bit and 0x900 joins open 0x100 and stored 0x800. Records a
        // word does not use are passed as null, so a step that touched one needlessly would fail
        // here.
        const bool usesDestination = (c.flags & 0x2000) != 0;
        const bool usesSource = (c.flags & 0x900) != 0;
        const Common::Error error =
            RunJob(c.flags, options, usesSource ? &source : nullptr, nullptr,
                   usesDestination ? &destination : nullptr, nullptr, &results);
        EXPECT_TRUE(error.IsEmpty()) << TextOf(error);
        EXPECT_EQ(Joined(), c.journal);
        if (c.flags == 0x2800 || c.flags == 0x2000) {
            // Calculations read and write nothing.
            EXPECT_TRUE(disk.Requests().empty());
        }
    }
}

TEST(ResizerJob, KnownParametersAreHandedToTheCheck) {
    ScopedStandIns standIns({5});
    MemoryDisk disk(64);
    PartitionParameters record = Record(&disk, 0, 64, 5);
    // Valid together with a stored type equal to the one that opens makes the parameters known,
    // and the journal then shows "known" in the check's arguments.
    record.valid = 1;
    ASSERT_TRUE(CheckFileSystem(record).IsEmpty());
    EXPECT_EQ(Joined(), "5:ReadSuperblock 5:ReadControlStructures(0,known)");
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ(record.fileCount, 7u);
    Journal().clear();
    // Detection on the same record must not raise the mark: only a check or a snapshot does that.
    record.valid = 0;
    ASSERT_TRUE(DetectFileSystem(record).IsEmpty());
    EXPECT_EQ(record.valid, 0);
}

TEST(ResizerJob, RefusalsComeBeforeAnyIo) {
    ScopedStandIns standIns({0, 5});
    MemoryDisk disk(64);
    struct Case {
        const char* name;
        // The lambdas run inside the loop below, not while the table is built, so each one sets up
        // its script just before its own job.
        std::function<Common::Error()> run;
        const char* text;
    };
    PartitionParameters noDisk = Record(nullptr, 0, 64);
    PartitionParameters empty = Record(&disk, 0, 0, 5);
    PartitionParameters source = Record(&disk, 0, 32, 5);
    PartitionParameters destinationWithoutDisk = Record(nullptr, 32, 32);
    PartitionParameters broken = Record(&disk, 0, 32, 5);
    // An error in the record is what makes the plan from it impossible; the sizes are filled in so
    // that nothing else about the record is missing.
    broken.error = Common::Error(1, 2);
    broken.fsSize = 32;
    broken.blockCount = 32;
    PartitionParameters any = Record(&disk, 32, 32);
    FsOptions copyAs5;
    copyAs5.FS = 5;
    const Case cases[] = {
        {"no source disk", [&] { return DetectFileSystem(noDisk); },
         "Internal error: source drive not specified"},
        {"no sectors", [&] { return CheckFileSystem(empty); }, "Invalid partition size"},
        {"no destination disk",
         [&] { return CopyPartition(destinationWithoutDisk, source, copyAs5, nullptr); },
         "Internal error: destination drive not specified"},
        {"a read outside",
         [&] {
             // The script stays in force for the later cases. That does no harm: the unaligned
             // write sets its own hook, and the last two are refused before any superblock is
             // read.
             Script(5).readSuperblock = Outcome::kCustom;
             Script(5).hook = [](FSProcessor& p) {
                 SectorBuffer b(512, 512);
                 // p.size is the first sector after the partition, 32 here. The disk has 64
                 // sectors, so the refusal must come from the partition's bounds and not from the
                 // disk.
                 p.Read(p.size, 1, b.Data());
             };
             PartitionParameters record = Record(&disk, 0, 32, 5);
             return DetectFileSystem(record);
         },
         "Internal error: attempt to read outside partition"},
        {"an unaligned write",
         [&] {
             Script(5).readSuperblock = Outcome::kCustom;
             Script(5).hook = [](FSProcessor& p) {
                 SectorBuffer b(1024, 512);
                 // The buffer holds two sectors, so a one-sector write that starts one byte in
                 // still fits; the address alone is at fault.
                 p.Write(0, 1, b.Data() + 1);
             };
             PartitionParameters record = Record(&disk, 0, 32, 5);
             return DetectFileSystem(record);
         },
         "Internal error: unaligned write"},
        {"a copy of a failed source", [&] { return CalculateCopyParameters(any, broken, copyAs5); },
         "Resize impossible"},
        {"a merge without a directory name",
         [&] { return MergePartitions(any, source, source, copyAs5, nullptr); },
         "Internal error: merge directory name not specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the check after the loop sees the calls of the last one, the
        // merge.
        Journal().clear();
        EXPECT_EQ(TextOf(c.run()), c.text);
        EXPECT_TRUE(disk.Requests().empty());
    }
    // The merge was refused before anything was opened.
    EXPECT_EQ(Joined(), "");
}

TEST(ResizerJob, DiskErrorsAreChainedBehindReadError) {
    ScopedStandIns standIns({5});
    MemoryDisk disk(64);
    // Makes the next read fail with this code. It must come back as the cause behind the general
    // read error, both in the returned error and in the one kept in the record.
    disk.FailNext(Fdisk::SimpleDisk::kRead, 0x1003F1);
    Script(5).readSuperblock = Outcome::kCustom;
    Script(5).hook = [](FSProcessor& p) {
        SectorBuffer b(512, 512);
        p.Read(0, 1, b.Data());
    };
    PartitionParameters record = Record(&disk, 0, 64, 5);
    const Common::Error error = CheckFileSystem(record);
    EXPECT_EQ(TextOf(error), "Read error");
    EXPECT_EQ(error.GetCause().GetCode(), 0x1003F1u);
    EXPECT_EQ(record.error.GetCause().GetCode(), 0x1003F1u);
}

TEST(ResizerJob, ACancelFromAnotherThreadLeavesTheCheckedRecordAsItWas) {
    ScopedStandIns standIns({5});
    MemoryDisk disk(64);
    // The cancel has to arrive during the check, after the superblock was read, because by then
    // the job has already begun to collect results that must not reach the record.
    Script(5).readControlStructures = Outcome::kCustom;
    Script(5).hook = [](FSProcessor& p) {
        SectorBuffer b(512, 512);
        // The loop has no exit of its own: it ends when a read notices the flag and throws. If
        // reads stopped looking at the flag, this test would hang instead of failing.
        for (;;) {
            p.Read(0, 1, b.Data());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::atomic<uint8_t> cancel{0};
    PartitionParameters record = Record(&disk, 0, 64, 5, 0x6FC);
    record.cancelFlag = &cancel;
    // Recognisable values in fields that a finished check would replace, so that a partial update
    // shows.
    record.fsFlags = 0x1234;
    record.valid = 1;
    record.snapshotInfo[0] = 9;
    std::memcpy(record.volumeLabel, "OLD", 4);
    const PartitionParameters before = record;
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancel.store(1);
    });
    const Common::Error error = CheckFileSystem(record);
    // The thread refers to the local flag, so it has to end before the test goes on and leaves the
    // scope.
    user.join();
    EXPECT_EQ(error.GetCode(), Common::kCanceledCode);
    EXPECT_EQ(record.fsFlags, before.fsFlags);
    // A cancelled check keeps the earlier valid mark and the candidates, unlike a failed
    // detection, which clears both, and it stores no error.
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ(record.candidateTypes, 0x6FC);
    EXPECT_TRUE(record.error.IsEmpty());
    EXPECT_EQ(record.snapshotInfo[0], 9u);
    EXPECT_EQ(std::memcmp(record.volumeLabel, before.volumeLabel, sizeof record.volumeLabel), 0);
}

TEST(ResizerJob, DamagedIsSetOnlyWhenAnInPlaceCopyOrLabelFailedAfterWriting) {
    struct Case {
        const char* name;
        // The source covers sectors 0 to 63. A destination at 16 covers 16 to 79 and overlaps it,
        // while one at 100 covers 100 to 163 and does not. The label cases have no destination
        // range and ignore this value.
        uint64_t destinationStart;
        uint64_t writes;
        bool label;
        uint8_t damaged;
    };
    const Case cases[] = {
        {"in place, after writing", 16, 3, false, 1},
        {"in place, before writing", 16, 0, false, 0},
        {"elsewhere, after writing", 100, 3, false, 0},
        {"label, after writing", 0, 2, true, 1},
        {"label, before writing", 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStandIns standIns({5});
        // Both the copy and the label change are scripted to fail with the same number of writes;
        // the entry called decides which script takes effect.
        Script(5).resize = Outcome::kFail;
        Script(5).resizeWrites = c.writes;
        Script(5).setLabel = Outcome::kFail;
        Script(5).labelWrites = c.writes;
        MemoryDisk disk(256);
        PartitionParameters source = Record(&disk, 0, 64, 5);
        PartitionParameters destination = Record(&disk, c.destinationStart, 64);
        FsOptions options;
        options.FS = 5;
        // Neither expected value, so a 0 afterwards proves that the job cleared the byte and did
        // not just leave it alone.
        uint8_t damaged = 7;
        const Common::Error error = c.label ? ChangeVolumeLabel(source, options, &damaged)
                                            : CopyPartition(destination, source, options, &damaged);
        EXPECT_EQ(error.GetCode(), 0x7000eu);
        EXPECT_EQ(damaged, c.damaged);
    }
}

TEST(ResizerJob, AnInPlaceCopyCannotBeCancelledACopyElsewhereCan) {
    // 16 overlaps the source and 100 does not, as in the damage test; everything else is the same
    // for both runs.
    for (uint64_t destinationStart : {16u, 100u}) {
        ScopedStandIns standIns({5});
        // The writes give the copy a point at which it can notice the flag; without them a copy
        // elsewhere might finish before looking.
        Script(5).resizeWrites = 5;
        MemoryDisk disk(256);
        std::atomic<uint8_t> cancel{0};
        PartitionParameters source = Record(&disk, 0, 64, 5);
        source.cancelFlag = &cancel;
        PartitionParameters destination = Record(&disk, destinationStart, 64);
        FsOptions options;
        options.FS = 5;
        Script(5).readControlStructures = Outcome::kCustom;
        // Set during the source check, so the flag is already up when the copy starts. In place
        // the job resets it and succeeds; elsewhere the copy must end as cancelled.
        Script(5).hook = [&](FSProcessor&) { cancel.store(1); };
        const Common::Error error = CopyPartition(destination, source, options, nullptr);
        EXPECT_EQ(error.GetCode(), destinationStart == 16 ? 0u : Common::kCanceledCode)
            << destinationStart;
    }
}

TEST(ResizerJob, ForeignExceptionsBecomeAnUnknownInternalError) {
    ScopedStandIns standIns({5});
    // An exception of a type the job does not know falls to its last handler, and must still come
    // back as an error value.
    Script(5).readSuperblock = Outcome::kForeign;
    MemoryDisk disk(64);
    PartitionParameters record = Record(&disk, 0, 64, 5);
    const Common::Error error = DetectFileSystem(record);
    EXPECT_EQ(TextOf(error), "Internal error: unknown error");
    // The tag identifies the record the error was made from, which the text alone would not prove.
    EXPECT_EQ(error.GetTag(), 0x82DB9339B70C3B68ull);
}

TEST(ResizerJob, AFailedAllocationGivesNotEnoughMemory) {
    ScopedStandIns standIns({5});
    Script(5).readSuperblock = Outcome::kBadAlloc;
    MemoryDisk disk(64);
    PartitionParameters record = Record(&disk, 0, 64, 5);
    const Common::Error error = CheckFileSystem(record);
    EXPECT_EQ(error.GetCode(), kNotEnoughMemoryCode);
    EXPECT_EQ(TextOf(error), "Not enough memory");
    // The entry stores the failure in the record as well, so a later plan from that record sees
    // it.
    EXPECT_EQ(record.error.GetCode(), kNotEnoughMemoryCode);
}

// Runs inside a child whose address space is capped just above what it uses, with the allocator
// told to answer null rather than end the process, so that a large buffer cannot be had.
TEST(ResizerJobChild, DISABLED_NotEnoughMemory) {
    ScopedStandIns standIns({5});
    // The superblock read succeeds and the check then asks for a buffer too large for the limit
    // set below.
    Script(5).readControlStructures = Outcome::kHugeBuffer;
    MemoryDisk disk(64);
    PartitionParameters record = Record(&disk, 0, 64, 5);
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    // Leaves 256 MB above what is mapped now: enough for the test's own needs, too little for the
    // huge buffer. Only the soft limit is lowered.
    limit.rlim_cur = CurrentAddressSpace() + (256u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const Common::Error error = CheckFileSystem(record);
    EXPECT_EQ(error.GetCode(), kNotEnoughMemoryCode);
    EXPECT_EQ(TextOf(error), "Not enough memory");
    // No handler replaced the process's own: nothrow allocation still answers null.
    Script(5).readControlStructures = Outcome::kSucceed;
    // The same record is checked again under the same limit, this time with a check that succeeds,
    // so the hook alone decides the result.
    Script(5).readSuperblock = Outcome::kCustom;
    bool answeredNull = false;
    Script(5).hook = [&](FSProcessor&) {
        // 2 to the 36th is 64 GB, far above the limit. The volatile size keeps the compiler from
        // working out the allocation in advance and dropping it.
        volatile size_t huge = size_t{1} << 36;
        char* block = new (std::nothrow) char[huge];
        answeredNull = block == nullptr;
        delete[] block;
    };
    EXPECT_TRUE(CheckFileSystem(record).IsEmpty());
    EXPECT_TRUE(answeredNull);
    // Leaves the process at once, since the lowered limit would affect whatever ran next, and
    // carries the test result to the parent as the exit status.
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(ResizerJob, NotEnoughMemoryInsteadOfAnEnd) {
    std::string output;
    // The path names this process by its number, because self would mean the shell or its child by
    // the time it is read. The child test is disabled in normal runs and needs both options: one
    // to allow it, one to pick it. The sanitizer options are appended to those already set.
    const int status = TestSupport::Shell(
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1\" "
        "TSAN_OPTIONS=\"$TSAN_OPTIONS:allocator_may_return_null=1\" /proc/" +
            std::to_string(getpid()) +
            "/exe --gtest_also_run_disabled_tests "
            "--gtest_filter=ResizerJobChild.DISABLED_NotEnoughMemory 2>&1",
        &output);
    EXPECT_EQ(status, 0) << output;
}

TEST(ResizerJob, SnapshotCheck) {
    struct Case {
        // offered says whether a snapshot object is passed at all, created whether taking the
        // snapshot works, and whole whether it covers the whole volume. Without a created snapshot
        // no processor may be called, hence the empty journals.
        bool offered, created, whole;
        uint32_t code;
        const char* journal;
    };
    const Case cases[] = {
        {true, true, true, 0, "5:ReadSuperblock 5:ReadControlStructures(0,none)"},
        {true, true, false, 0x70021, "5:ReadSuperblock 5:PrepareSnapshot"},
        {true, false, true, 0x70021, ""},
        {false, false, false, 0x70021, ""},
    };
    for (const Case& c : cases) {
        ScopedStandIns standIns({5});
        MemoryDisk disk(64);
        MemoryDisk frozen(64);
        // The last sector is one less than the length, so the snapshot has 2 to the 32nd plus 6
        // sectors. Cut to 32 bits that would be 6. The disk behind it allocates just 64 sectors.
        frozen.SetLastSector((1ull << 32) + 5);
        DaTesting::ScriptedVolumeSnapshot snapshot(&frozen);
        snapshot.SetLastSector((1ull << 32) + 5);
        snapshot.created = c.created;
        snapshot.wholeVolume = c.whole;
        // The record's own count ends in 100 where the snapshot's ends in 6, so the size found
        // afterwards shows which of the two was used.
        PartitionParameters record = Record(&disk, 1000, (1ull << 32) + 100, 5);
        const Common::Error error =
            CheckFileSystemOnSnapshot(record, c.offered ? &snapshot : nullptr);
        EXPECT_EQ(error.GetCode(), c.code) << TextOf(error);
        EXPECT_EQ(Joined(), c.journal);
        // The check works on the snapshot, but the caller's record must still name the live disk
        // and its own range afterwards, on success and on failure alike.
        EXPECT_EQ(record.disk, &disk);
        EXPECT_EQ(record.start, 1000u);
        EXPECT_EQ(record.sectorCount, (1ull << 32) + 100);
        EXPECT_EQ(record.error.GetCode(), c.code);
        if (c.code == 0) {
            // The whole snapshot length, not its low 32 bits.
            EXPECT_EQ(record.fsSize, (1ull << 32) + 6);
            EXPECT_EQ(record.valid, 1);
            // Values the scripted snapshot reports, which show that its details reach the record
            // after a successful check.
            EXPECT_EQ(record.snapshotInfo[0], 0x51u);
            EXPECT_EQ(record.snapshotInfo[1], 0x52u);
        }
    }
}

TEST(ResizerJob, ALabelThatNeedsACopyIsSetByRetryingWithTheCallersOptions) {
    // In both rounds the retried copy succeeds. In the second one its layout leaves the label out,
    // so the comparison after the copy has to turn that success into an error.
    for (bool retrySetsLabel : {true, false}) {
        ScopedStandIns standIns({0, 9});
        Script(9).setLabel = Outcome::kResizeRequired;
        Script(9).calculateSetsLabel = retrySetsLabel;
        MemoryDisk disk(256);
        PartitionParameters record = Record(&disk, 16, 64, 9);
        FsOptions options;
        options.SetVolumeLabel = true;
        std::strcpy(options.VolumeLabel, "NEWLABEL");
        uint8_t damaged = 5;
        const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
        // The first two calls are the label job that gives up. The rest is a complete copy job of
        // the same type 9, with the source opened a second time.
        EXPECT_EQ(
            Joined(),
            "9:ReadSuperblock 9:SetVolumeLabel 9:ReadSuperblock 9:ReadControlStructures(0,none) "
            "9:CalculateParameters(source) 9:Resize");
        // Starts at 5 and must be 0 in both rounds: the first attempt wrote nothing and the copy
        // did not fail.
        EXPECT_EQ(damaged, 0);
        if (retrySetsLabel) {
            EXPECT_TRUE(error.IsEmpty()) << TextOf(error);
            EXPECT_STREQ(reinterpret_cast<const char*>(record.volumeLabel), "NEWLABEL");
        } else {
            EXPECT_EQ(TextOf(error), "Unable to set volume label");
        }
    }
    // Anywhere else ResizeRequired is an internal error.
    ScopedStandIns standIns({5});
    // This request comes from a check, which has no label step to retry, so the job must report it
    // as unexpected.
    Script(5).readControlStructures = Outcome::kResizeRequired;
    MemoryDisk disk(64);
    PartitionParameters record = Record(&disk, 0, 64, 5);
    EXPECT_EQ(TextOf(CheckFileSystem(record)),
              "Internal error: unexpected ResizeRequired exception");
}

TEST(ResizerJob, TheContentServiceRunsTheEntries) {
    ScopedStandIns standIns({0, 2, 5});
    // Makes detection pass over the first candidate, so that reaching 5 shows the entry ran a real
    // detection.
    Script(2).readSuperblock = Outcome::kInvalidFileSystem;
    InstallContentService();
    MemoryDisk disk(256);
    PartitionParameters record = Record(&disk, 0, 64, 0, 0x6FC);
    EXPECT_TRUE(Fdisk::RunParameterEntry(Fdisk::ContentJob::kDetect, record).IsEmpty());
    EXPECT_EQ(record.fsType, 5);
    PartitionParameters fresh = Record(&disk, 64, 64);
    FsOptions options;
    options.FS = 5;
    EXPECT_TRUE(Fdisk::RunFormatEntry(fresh, options).IsEmpty());
    EXPECT_EQ(Journal().back(), "5:Format");
    // The service is shared by the whole process, so an empty one is put back lest later tests run
    // through this one.
    Fdisk::SetContentService(Fdisk::ContentService());
}

// The model's job entry names its records target, source and second source: a job that lays out
// a destination fills the target from the source, a label job relabels the target, the reading
// jobs store what they found in the target; the detect entry detects into its record.
TEST(ResizerJob, TheContentServiceJobEntryFillsTheModelsTarget) {
    struct JobCase {
        uint32_t flags;  // 0: the detect entry
        bool withSource;
        const char* journal;
        int32_t targetType;  // what the target's fsType is afterwards
        uint8_t valid;
    };
    const JobCase cases[] = {
        {0, false, "5:ReadSuperblock", 5, 0},
        {0x101, false, "5:ReadSuperblock 5:ReadControlStructures(1,none)", 5, 0},
        {0x300, false, "5:ReadSuperblock 5:ReadControlStructures(0,none)", 5, 1},
        {0x1100, false, "5:ReadSuperblock 5:SetVolumeLabel", 5, 0},
        {0x2000, false, "5:CalculateParameters(none)", 5, 1},
        {0xa300, true,
         "5:ReadSuperblock 5:ReadControlStructures(0,none) 5:CalculateParameters(source) 5:Resize",
         5, 1},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.flags);
        ScopedStandIns standIns({0, 5});
        InstallContentService();
        MemoryDisk disk(256);
        // The candidate mask 0x20 is bit 5 alone. The reading jobs give their target the same mask
        // with no stored type, so they have to detect type 5 from it.
        PartitionParameters source = Record(&disk, 0, 100, 5, 0x20);
        // The label job and the reading jobs work on the target's own range.
        PartitionParameters target = c.withSource || (c.flags & 0x2000) != 0
                                         ? Record(&disk, 100, 100)
                                         : Record(&disk, 0, 100, c.flags == 0x1100 ? 5 : 0, 0x20);
        FsOptions options;
        options.FS = 5;
        // Other jobs must not be asked for a label, so the option is on for the label word alone
        // although the text is filled in each time.
        options.SetVolumeLabel = c.flags == 0x1100;
        std::strcpy(options.VolumeLabel, "NEWLABEL");
        uint8_t changed = 7;
        const Common::Error error =
            c.flags == 0 ? Fdisk::RunDetectEntry(target)
                         : Fdisk::RunJobEntry(c.flags, &target, c.withSource ? &source : nullptr,
                                              nullptr, options, &changed);
        EXPECT_TRUE(error.IsEmpty()) << TextOf(error);
        EXPECT_EQ(Joined(), c.journal);
        EXPECT_EQ(target.fsType, c.targetType);
        // Follows the job's rule for the mark: a check, a plan or a copy makes the target valid,
        // while detection, a control read without the check bit and a label change leave it at 0.
        EXPECT_EQ(target.valid, c.valid);
        // A plan alone has no placement; the other jobs leave the target where it lies.
        if (c.flags != 0x2000) {
            EXPECT_EQ(target.start, c.withSource ? 100u : 0u);
        }
        if (c.flags == 0x1100) {
            EXPECT_STREQ(reinterpret_cast<const char*>(target.volumeLabel), "NEWLABEL");
        }
        if (c.flags != 0) {
            // Starts at 7, so 0 shows that the entry hands the byte on to the job. The detect
            // entry takes no such byte and is left out.
            EXPECT_EQ(changed, 0);
        }
        Fdisk::SetContentService(Fdisk::ContentService());
    }
}

// The registration steps register every processor the program has under its code: NTFS, FAT16,
// FAT32, HPFS, ext2, ext3, ReiserFS and swap first, Reiser4, JFS and XFS in the second step, the
// no-file-system one on its own.
TEST(ResizerJob, TheRegistrationStepsRegisterTheProcessors) {
    // The registry belongs to the whole process. Registering null returns the factory held before,
    // so this loop saves and empties all twelve slots together, and the lists below show just what
    // the steps added.
    ProcessorFactory saved[12];
    for (int32_t code = 0; code < 12; ++code)
        saved[code] = RegisterProcessor(code, nullptr);
    InstallContentService();
    // Walks the codes upwards, so the lists compare in ascending order whatever order the steps
    // registered them in.
    const auto registered = [] {
        std::vector<int32_t> codes;
        for (int32_t code = 0; code < 12; ++code)
            if (RegisteredProcessor(code) != nullptr)
                codes.push_back(code);
        return codes;
    };
    ASSERT_TRUE(Fdisk::RunRegisterProcessors().IsEmpty());
    // Codes 1, 3 and 6 must still be missing here; the second step adds them, and 0 comes last
    // with a step of its own.
    EXPECT_EQ(registered(), (std::vector<int32_t>{2, 4, 5, 7, 8, 9, 10, 11}));
    ASSERT_TRUE(Fdisk::RunRegisterMoreProcessors().IsEmpty());
    EXPECT_EQ(registered(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ASSERT_TRUE(Fdisk::RunRegisterNoFsProcessor().IsEmpty());
    EXPECT_EQ(registered(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Puts back the saved factories, including null for slots that were empty, and drops the ones
    // the steps had registered.
    for (int32_t code = 0; code < 12; ++code)
        (void)RegisterProcessor(code, saved[code]);
    Fdisk::SetContentService(Fdisk::ContentService());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
