// Compressed files ntfs-3g wrote (a directory marked compressed, text, random and mixed data)
// and sparse files, across cluster sizes: the driver reads what ntfscat reads; an emptied
// compressed stream is a plain one afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::NtfsImage;

// Files written through an ntfs-3g mount with compression on: c/ is marked compressed, so the
// files in it are; "sparse" and "holes" are sparse outside it.
constexpr const char* kScript =
    "mkdir c && setfattr -h -v 0x00000800 -n system.ntfs_attrib_be c\n"
    "yes 'a line of text that compresses well' | head -c 200000 > c/text\n"
    "head -c 100000 /dev/urandom > c/random\n"
    "{ head -c 70000 /dev/urandom; yes mixed | head -c 90000; head -c 5000 /dev/urandom; }"
    " > c/mixed\n"
    "printf 'short' > c/short\n"
    "truncate -s 300000 sparse\n"
    "dd if=/dev/urandom of=holes bs=1000 count=7 seek=150 conv=notrunc 2>/dev/null\n"
    "dd if=/dev/urandom of=holes bs=1000 count=3 seek=20 conv=notrunc 2>/dev/null\n"
    "stat -c %i c/text c/random c/mixed c/short sparse holes\n";

class NtfsCompressedTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("setfattr");
        image = std::make_unique<NtfsImage>(32 << 20, "-c " + std::to_string(GetParam()));
        const std::string mnt = image->box().File("cmnt");
        std::string out;
        ASSERT_EQ(TestSupport::Shell("mkdir -p '" + mnt + "' && ntfs-3g -o compression '" +
                                         image->path() + "' '" + mnt + "' 2>&1",
                                     &out),
                  0)
            << out;
        const int status =
            TestSupport::Shell("cd '" + mnt + "' && { " + std::string(kScript) + "} 2>&1", &out);
        std::string unmounted;
        EXPECT_EQ(TestSupport::Shell("fusermount -u '" + mnt + "' 2>&1", &unmounted), 0)
            << unmounted;
        ASSERT_EQ(status, 0) << out;
        std::istringstream in(out);
        for (uint64_t n = 0; in >> n;) {
            records.push_back(n);
        }
        ASSERT_EQ(records.size(), 6u) << out;
    }

    std::unique_ptr<NtfsImage> image;
    std::vector<uint64_t> records;
};

TEST_P(NtfsCompressedTest, TheDriverReadsWhatNtfsCatReads) {
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    bool sawCompressed = false;
    for (const uint64_t record : records) {
        SCOPED_TRACE(record);
        std::string expected;
        ASSERT_TRUE(image->Cat(record, ntfs::kData, {}, expected));
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->GetDataSize(), expected.size());
        if (auto* c = dynamic_cast<ntfs::CompressedAttribute*>(stream.get())) {
            sawCompressed = sawCompressed || c->GetUnitClusters() != 0;
        }
        std::string whole(expected.size(), '\1');
        EXPECT_EQ(stream->Read(0, static_cast<uint32_t>(whole.size()), whole.data()),
                  expected.size());
        EXPECT_TRUE(whole == expected) << "whole read differs";
        // Pieces that start and end inside units and clusters.
        std::string pieces(expected.size(), '\1');
        for (uint64_t at = 0; at < expected.size(); at += 7777) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<uint64_t>(7777, expected.size() - at));
            ASSERT_EQ(stream->Read(at, n, pieces.data() + at), n) << at;
        }
        EXPECT_TRUE(pieces == expected) << "piecewise read differs";
        if (dynamic_cast<ntfs::CompressedAttribute*>(stream.get()) == nullptr) {
            continue;  // a resident value
        }
        // A sector-rounded read of the end counts only the stream's bytes, zeros after them.
        const uint64_t ss = driver->sector_size();
        const uint64_t last = (expected.size() - 1) / ss * ss;
        const uint32_t rounded = static_cast<uint32_t>(2 * ss);
        std::string tail(rounded, '\1');
        EXPECT_EQ(stream->ReadAligned(last, rounded, tail.data()), expected.size() - last);
        EXPECT_TRUE(tail ==
                    expected.substr(last) + std::string(rounded - (expected.size() - last), '\0'));
    }
    EXPECT_TRUE(sawCompressed);
}

TEST_P(NtfsCompressedTest, DataRangesFollowTheRunsNtfsinfoLists) {
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    const uint64_t bpc = driver->bytes_per_cluster();
    for (const uint64_t record : records) {
        SCOPED_TRACE(record);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        auto* compressed = dynamic_cast<ntfs::CompressedAttribute*>(stream.get());
        if (compressed == nullptr) {
            continue;  // resident
        }
        const uint64_t size = stream->GetDataSize();
        const uint64_t grain = uint64_t{std::max(compressed->GetUnitClusters(), 1u)} * bpc;
        // From ntfsinfo's runs: every grain (unit, or cluster without units) touched by a run
        // with clusters, merged, cut at the data size.
        std::map<uint64_t, uint64_t> expected;
        for (const NtfsTesting::DumpedAttribute& a : image->Attributes(record)) {
            if (a.type != ntfs::kData) {
                continue;
            }
            for (const ntfs::Run& run : a.runs) {
                if (run.sparse()) {
                    continue;
                }
                const uint64_t from = run.vcn * bpc / grain * grain;
                const uint64_t to = std::min(size, (run.end() * bpc + grain - 1) / grain * grain);
                if (from >= to) {
                    continue;
                }
                if (!expected.empty() &&
                    std::prev(expected.end())->first + std::prev(expected.end())->second >= from) {
                    auto last = std::prev(expected.end());
                    last->second = std::max(last->second, to - last->first);
                } else {
                    expected[from] = to - from;
                }
            }
        }
        std::map<uint64_t, uint64_t> got;
        EXPECT_EQ(stream->GetDataRanges(0, size, got), size);
        EXPECT_EQ(got, expected);
    }
    // The sparse file of one hole has no data at all.
    ntfs::FileRecordHandle file = driver->OpenFileRecord(records[4]);
    ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
    std::map<uint64_t, uint64_t> got;
    (void)stream->GetDataRanges(0, stream->GetDataSize(), got);
    EXPECT_TRUE(got.empty());
}

TEST_P(NtfsCompressedTest, AnEmptiedCompressedStreamIsWrittenPlainly) {
    const uint64_t text = records[0];
    const std::string written(20000, 'p');
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(text);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        EXPECT_EQ(NtfsTesting::CodeOf([&] { (void)stream->Write(0, 4, "abcd"); }), 0x40001u);
        EXPECT_EQ(NtfsTesting::CodeOf([&] { (void)stream->SetSize(10, true); }), 0x4000cu);
        EXPECT_EQ(stream->SetSize(0, true), 0u);
        ASSERT_EQ(stream->Write(100, 20000, written.data()), 20000u);
    }
    for (const NtfsTesting::DumpedAttribute& a : image->Attributes(text)) {
        if (a.type == ntfs::kData) {
            EXPECT_EQ(a.flags & 0x80FFu, 0u);
        }
    }
    std::string got;
    ASSERT_TRUE(image->Cat(text, ntfs::kData, {}, got));
    EXPECT_TRUE(got == std::string(100, '\0') + written);
    NtfsTesting::ExpectConsistent(*image);
}

INSTANTIATE_TEST_SUITE_P(ClusterSizes, NtfsCompressedTest, ::testing::Values(512u, 1024u, 4096u));

}  // namespace CORVALEN_UNIT
}  // namespace
