#include "products/oss/helpers/file_sector.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/file/file_errors.h"
#include "file/driver_requests.h"
#include "products/oss/testing/fake_partition.h"
#include "products/oss/testing/memory_dir.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::fake_partition;
using oss_testing::part_record;

// A stand-in for a file of a file system: it answers the sector request with the sector of
// the current position in 512-byte sectors past firstSector, with the given flag, or fails.
class sector_file : public ri_file {
public:
    sector_file(uint64_t firstSector, uint8_t flag, bool fail = false)
        : first_(firstSector), flag_(flag), fail_(fail) {}
    void read(void*, uint32_t, uint32_t& bytesRead) override { bytesRead = 0; }
    int64_t seek(int64_t position) override { return position_ = position; }
    int64_t seek_relative(int64_t delta) override { return position_ += delta; }
    int64_t seek_from_end(int64_t) override { return position_; }
    void control(void* request) override {
        auto* r = static_cast<gsec_request*>(request);
        ASSERT_EQ(r->tag, control_tag("GSEC"));
        ASSERT_EQ(r->flag, 0);
        if (fail_) {
            set_error(0x7465737400000001ull, file_error::read);
            return;
        }
        r->sector = first_ + static_cast<uint64_t>(position_) / 512;
        r->flag = flag_;
    }

private:
    uint64_t first_;
    uint8_t flag_;
    bool fail_;
    int64_t position_ = 0;
};

// FAT16: 1 reserved sector, 2 FATs of 200 sectors, 512 root entries; data area 433 sectors in.
const part_record kFat16 = {2048, 100000, 1, 0, 0, oss::kFsFat16, 1, 2, 200, 512};
const part_record kFat32 = {1ull << 33, 100000, 1, 0, 0, oss::kFsFat32, 32, 2, 1000, 0};
const part_record kNtfs = {4096, 100000, 1, 0, 0, 7, 1, 2, 200, 512};

TEST(FileOffsetSector, AnswerMadeAbsoluteWithTheDataAreaWhenFlagged) {
    struct Case {
        part_record part;
        uint8_t flag;
        uint64_t offset;
        uint64_t sector;
    };
    for (const Case& c : std::vector<Case>{{kFat16, 1, 0, 2048 + 10 + 433},
                                           {kFat16, 1, 5 * 512 + 7, 2048 + 15 + 433},
                                           {kFat16, 0, 0, 2048 + 10},
                                           {kFat32, 1, 512, (1ull << 33) + 11 + 32 + 2000},
                                           {kFat32, 0, 512, (1ull << 33) + 11},
                                           // The flag means nothing for another file system.
                                           {kNtfs, 1, 0, 4096 + 10},
                                           // Offsets past 4 GiB are not cut.
                                           {kNtfs, 0, 5ull << 32, 4096 + 10 + (5ull << 23)}}) {
        fake_partition p(c.part);
        sector_file file(10, c.flag);
        Common::Error error(1, 2);
        uint64_t sector = 0;
        oss::file_offset_sector(error, p, file, c.offset, sector);
        EXPECT_EQ(error.GetCode(), 0u);
        EXPECT_EQ(sector, c.sector) << c.part.fsType << " flag " << int(c.flag);
    }
}

TEST(FileOffsetSector, TheFilesErrorIsTheResult) {
    fake_partition p(kFat16);
    sector_file file(10, 0, true);
    Common::Error error;
    uint64_t sector = 77;
    oss::file_offset_sector(error, p, file, 0, sector);
    EXPECT_EQ(error.GetCode(), file_error::read);
    EXPECT_EQ(sector, 77u);
    EXPECT_TRUE(file.ok());  // the error was taken from the file
}

TEST(FileOffsetSectorIn, MissingFileGivesTheOpenError) {
    fake_partition p(kFat16);
    oss_testing::memory_dir dir;
    dir.put(u"stage2", std::string(4096, 'x'));
    Common::Error error;
    uint64_t sector = 77;
    oss::file_offset_sector_in(error, p, &dir, u"missing", 0, sector);
    EXPECT_EQ(error.GetCode(), 0x40007u);
    EXPECT_EQ(sector, 77u);
    oss::file_offset_sector_in(error, p, nullptr, u"stage2", 0, sector);
    EXPECT_EQ(error.GetCode(), 0x40007u);
    // A file whose file system does not answer the request reports that.
    oss::file_offset_sector_in(error, p, &dir, u"stage2", 0, sector);
    EXPECT_NE(error.GetCode(), 0u);
    EXPECT_EQ(sector, 77u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
