#include "fdisk/ver2/content_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fdisk/ver2/error.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// The content layer may take its entries away from inside one of them (a job that ends the
// program's content service): the running entry finishes on its own copy.
TEST(ContentServiceSlot, AnEntryThatRemovesTheServiceFinishesItsRun) {
    auto sizes = std::make_shared<std::vector<uint64_t>>(32, 4096);
    ContentService service;
    service.parameters = [sizes](uint32_t, PartitionParameters& record) {
        SetContentService({});
        record.sectorCount = (*sizes)[31];
        return Common::Error();
    };
    Platform::ScopedHook<ContentService> scoped(Platform::SlotOf<ContentService>(),
                                                std::move(service));
    sizes.reset();
    PartitionParameters record;
    EXPECT_TRUE(RunParameterEntry(ContentJob::kDetect, record).IsEmpty());
    EXPECT_EQ(record.sectorCount, 4096u);
    EXPECT_EQ(RunParameterEntry(ContentJob::kDetect, record).GetCode(), Codes::kNotImplemented);
}

// Until the content layer installs them, the job, detection and registration entries refuse
// with "not supported", each with a site of its own.
TEST(ContentServiceSlot, MissingEntriesAnswerNotSupported) {
    Platform::ScopedHook<ContentService> scoped(Platform::SlotOf<ContentService>(),
                                                ContentService{});
    PartitionParameters record;
    const FsOptions options;
    const Common::Error errors[] = {
        RunJobEntry(0x2000, &record, nullptr, nullptr, options, nullptr),
        RunDetectEntry(record),
        RunRegisterProcessors(),
        RunRegisterMoreProcessors(),
        RunRegisterNoFsProcessor(),
    };
    std::vector<uint64_t> tags;
    for (const Common::Error& error : errors) {
        EXPECT_EQ(error.GetCode(), Codes::kNotImplemented);
        tags.push_back(error.GetTag());
    }
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end());
}

// The job entry hands its arguments through as given.
TEST(ContentServiceSlot, TheJobEntryPassesEveryArgument) {
    PartitionParameters target, source;
    uint8_t changed = 7;
    ContentService service;
    service.job = [&](uint32_t flags, PartitionParameters* t, PartitionParameters* s,
                      PartitionParameters* second, const FsOptions& options, uint8_t* c) {
        EXPECT_EQ(flags, 0xa300u);
        EXPECT_EQ(t, &target);
        EXPECT_EQ(s, &source);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(options.ExtPartitionStart, 63u);
        *c = 0;
        return Common::Error();
    };
    Platform::ScopedHook<ContentService> scoped(Platform::SlotOf<ContentService>(),
                                                std::move(service));
    FsOptions options;
    options.ExtPartitionStart = 63;
    EXPECT_TRUE(RunJobEntry(0xa300, &target, &source, nullptr, options, &changed).IsEmpty());
    EXPECT_EQ(changed, 0);
}

// The layer's copy takes every field but keeps the destination's tracked sectors; the write
// count and the snapshot words are one place.
TEST(PartitionParametersRecord, CopyKeepsTrackedSectorsAndWriteCountIsTheSnapshotWords) {
    PartitionParameters from, to;
    from.start = 1ull << 40;
    from.trackedSectors[0] = 5;
    from.setWriteCount(0x1122334455667788ull);
    to.trackedSectors[0] = 9;
    to.CopyFrom(from);
    EXPECT_EQ(to.start, 1ull << 40);
    EXPECT_EQ(to.trackedSectors[0], 9u);
    EXPECT_EQ(to.snapshotInfo[0], 0x55667788u);
    EXPECT_EQ(to.snapshotInfo[1], 0x11223344u);
    EXPECT_EQ(to.writeCount(), 0x1122334455667788ull);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
