// File digests between runs on a volume that mkntfs made and ntfs-3g filled: reading files
// (access times updated) keeps every digest, rewriting a byte through the file system or
// truncating a file changes that file's digest, the unchanged clusters are exactly the runs
// ntfsinfo shows for the files that kept their digests, and files the disk's block list names
// get none.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/delivering_snapshot.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Quote;
using Testing::TextOf;

// The files of the volume and whether they get a digest.
struct FileCase {
    const char* path;
    bool digested;
};
const FileCase kFiles[] = {
    {"/a.bin", true},              // rewritten by one byte through the mount
    {"/b.bin", true},              // truncated by ntfstruncate
    {"/c.bin", true},              // a byte changed behind the file system's back
    {"/d.bin", true},              // read only
    {"/dir/e.bin", true},          // read only
    {"/linked.bin", true},         // hard links enough for an attribute list
    {"/listed.bin", false},        // named by the disk's block list
    {"/flagged.bin", true},        // in the block list with a flag: not left out
    {"/small.txt", false},         // resident data
    {"/small-linked.txt", false},  // resident data and an attribute list
};

uint32_t RecordOf(const std::string& image, const std::string& path) {
    std::string output;
    TestSupport::Shell("ntfsinfo -F " + Quote(path) + " " + Quote(image) + " 2>/dev/null", &output);
    const size_t at = output.find("Dumping Inode ");
    EXPECT_NE(at, std::string::npos) << path;
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(output.substr(at + 14)));
}

std::string AccessTime(const std::string& image, const std::string& path) {
    std::string output;
    TestSupport::Shell("ntfsinfo -F " + Quote(path) + " " + Quote(image) +
                           " 2>/dev/null | grep -m1 'Last Accessed Time'",
                       &output);
    return output;
}

class NtfsDigestTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("ntfsinfo");
        CORVALEN_REQUIRE_TOOL("ntfstruncate");
        RegisterNTFSProcessor();
        image = box.File("volume.img");
        mount = box.File("mnt");
        Testing::MakeNtfs(image, 32ull << 20, 4096);
        Shell("mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
              " && cd " + Quote(mount) +
              " && head -c 12288 /dev/urandom >a.bin && head -c 40000 /dev/urandom >b.bin"
              " && head -c 20000 /dev/urandom >c.bin && head -c 9000 /dev/urandom >d.bin"
              " && mkdir dir && head -c 70000 /dev/urandom >dir/e.bin"
              " && head -c 30000 /dev/urandom >listed.bin && head -c 30000 /dev/urandom"
              " >flagged.bin && printf small >small.txt && head -c 50000 /dev/urandom"
              " >linked.bin && printf tiny >small-linked.txt && mkdir links"
              " && for i in $(seq 60); do"
              " ln linked.bin links/a-rather-long-hard-link-name-to-fill-the-record-$i"
              " && ln small-linked.txt links/another-long-hard-link-name-for-the-small-one-$i;"
              " done && touch -a -d 2001-01-01 a.bin b.bin c.bin d.bin dir/e.bin linked.bin"
              " flagged.bin && printf gone >deleted.txt && rm deleted.txt && cd / && umount " +
              Quote(mount));
        for (const FileCase& f : kFiles) {
            records[f.path] = RecordOf(image, f.path);
        }
    }
    void Shell(const std::string& command) { TestSupport::ShellChecked(command); }

    // One digest run through the stand-in disk whose block list names listed.bin (flag 0) and
    // flagged.bin (flag 1).
    void Run(Bitmap& digested, DigestList& digests, Bitmap& unchanged) {
        Testing::ImageDisk opened(image);
        Testing::DeliveringSnapshot disk(opened.disk.get(),
                                         Testing::DeliveringSnapshot::Order::kNothing);
        disk.records = {{records.at("/listed.bin"), 0}, {records.at("/flagged.bin"), 1}};
        PartitionParameters record = opened.Record();
        record.disk = &disk;
        record.candidateTypes = 1 << 7;
        const Common::Error error = GetFileDigests(record, digested, digests, unchanged);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(disk.writes, 0u);
    }
    // The digest of each digested file, by path.
    std::map<std::string, std::array<uint8_t, 16>> ByPath(const Bitmap& digested,
                                                          const DigestList& digests) const {
        std::map<std::string, std::array<uint8_t, 16>> result;
        for (const FileCase& f : kFiles) {
            const uint32_t n = records.at(f.path);
            if (digested.Test(n)) {
                result[f.path] = digests.at(digested.CountSet(0, n));
            }
        }
        return result;
    }
    // The clusters ntfsinfo shows for the unnamed data of the files.
    std::set<uint32_t> ClustersOf(const std::vector<std::string>& paths) const {
        std::set<uint32_t> clusters;
        for (const std::string& path : paths) {
            for (const Testing::DumpedRun& run : Testing::DumpedRuns(image, "-F " + path, 0x80)) {
                for (uint64_t i = 0; run.lcn >= 0 && i < run.length; ++i) {
                    clusters.insert(static_cast<uint32_t>(run.lcn + i));
                }
            }
        }
        return clusters;
    }
    static std::set<uint32_t> SetBits(const Bitmap& bitmap) {
        std::set<uint32_t> bits;
        for (uint32_t b = bitmap.FindSet(0); b != Bitmap::kNone; b = bitmap.FindSet(b + 1)) {
            bits.insert(b);
        }
        return bits;
    }

    TestSupport::Sandbox box;
    std::string image;
    std::string mount;
    std::map<std::string, uint32_t> records;
};

TEST_F(NtfsDigestTest, DigestsFollowChangesOfTheFilesRecordsOnly) {
    Bitmap digested;
    DigestList digests;
    Bitmap unchanged;
    Run(digested, digests, unchanged);
    uint32_t expected = 0;
    for (const FileCase& f : kFiles) {
        EXPECT_EQ(digested.Test(records.at(f.path)), f.digested) << f.path;
        expected += f.digested ? 1 : 0;
    }
    ASSERT_EQ(digests.size(), expected);
    EXPECT_EQ(digested.CountSet(0, Bitmap::kNone), expected);
    EXPECT_EQ(unchanged.CountSet(0, Bitmap::kNone), 0u) << "nothing to compare with yet";
    const auto first = ByPath(digested, digests);

    // Reading every file with access times kept changes their records, not their digests.
    const std::string before = AccessTime(image, "/d.bin");
    Shell("ntfs-3g -o atime " + Quote(image) + " " + Quote(mount) + " && cat " + Quote(mount) +
          "/*.bin " + Quote(mount) + "/dir/e.bin >/dev/null && umount " + Quote(mount));
    ASSERT_NE(AccessTime(image, "/d.bin"), before) << "reading did not change the access time";
    Run(digested, digests, unchanged);
    EXPECT_EQ(ByPath(digested, digests), first);
    std::vector<std::string> all;
    for (const FileCase& f : kFiles) {
        if (f.digested) {
            all.push_back(f.path);
        }
    }
    EXPECT_EQ(SetBits(unchanged), ClustersOf(all));

    // One byte rewritten through the mount and a truncate change those two files' digests. A
    // byte changed in c.bin's cluster behind the file system's back leaves its records, and
    // so its digest, as they were.
    Shell("ntfs-3g " + Quote(image) + " " + Quote(mount) + " && printf x | dd of=" + Quote(mount) +
          "/a.bin bs=1 seek=5000 conv=notrunc status=none && umount " + Quote(mount));
    Shell("ntfstruncate -q " + Quote(image) + " " + std::to_string(records.at("/b.bin")) +
          " 10000");
    const auto cRuns = Testing::DumpedRuns(image, "-F /c.bin", 0x80);
    ASSERT_FALSE(cRuns.empty());
    Shell("printf x | dd of=" + Quote(image) +
          " bs=1 seek=" + std::to_string(cRuns[0].lcn * 4096 + 17) + " conv=notrunc status=none");
    Run(digested, digests, unchanged);
    const auto third = ByPath(digested, digests);
    for (const FileCase& f : kFiles) {
        if (!f.digested) {
            continue;
        }
        const bool changed = std::string(f.path) == "/a.bin" || std::string(f.path) == "/b.bin";
        ASSERT_EQ(third.count(f.path), 1u) << f.path;
        EXPECT_EQ(third.at(f.path) != first.at(f.path), changed) << f.path;
    }
    std::vector<std::string> kept;
    for (const std::string& path : all) {
        if (path != "/a.bin" && path != "/b.bin") {
            kept.push_back(path);
        }
    }
    EXPECT_EQ(SetBits(unchanged), ClustersOf(kept));
    EXPECT_TRUE(SetBits(unchanged).count(static_cast<uint32_t>(cRuns[0].lcn)));
    for (const uint32_t c : ClustersOf({"/listed.bin"})) {
        EXPECT_FALSE(unchanged.Test(c));
    }
}

// A damaged MFT bitmap is reported, and the image is not written.
TEST_F(NtfsDigestTest, AMftBitmapThatDisagreesWithTheRecordsIsReported) {
    Testing::OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    p.LoadMftLayout();
    // The extension record of the hard-linked file, and a free record with FILE magic.
    uint32_t extension = 0;
    uint32_t freeRecord = 0;
    FileRecord record(p);
    for (uint32_t n = 16; n < p.recordCount; ++n) {
        try {
            record.Read(n);
        } catch (const Common::Error&) {
            continue;
        }
        if (record.InUse() && record.BaseRecord().low == records.at("/linked.bin") &&
            extension == 0 && n != records.at("/linked.bin")) {
            extension = n;
        }
        if (!record.InUse() && freeRecord == 0) {
            freeRecord = n;
        }
    }
    ASSERT_NE(extension, 0u);
    ASSERT_NE(freeRecord, 0u);
    const auto runs = Testing::DumpedRuns(image, "-i 0", 0xB0);
    ASSERT_FALSE(runs.empty());
    struct Case {
        const char* what;
        uint32_t record;
        bool set;
        const char* text;
    };
    const Case cases[] = {
        {"an extension record the list names is not marked", extension, false,
         "Invalid file reference"},
        {"a free record is marked", freeRecord, true, "MFT bitmap corrupted"},
    };
    const std::string pristine = box.File("pristine.img");
    Shell("cp " + Quote(image) + " " + Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell("cp " + Quote(pristine) + " " + Quote(image));
        const uint64_t at = uint64_t(runs[0].lcn) * 4096 + c.record / 8;
        uint8_t byte = Testing::ReadBytes(image, at, 1)[0];
        const auto bit = static_cast<uint8_t>(1u << (c.record % 8));
        ASSERT_NE((byte & bit) != 0, c.set);
        byte = c.set ? byte | bit : byte & ~bit;
        Testing::WriteBytes(image, at, &byte, 1);
        const std::string sha = Testing::Sha256Of(image);
        Testing::ImageDisk damaged(image);
        PartitionParameters parameters = damaged.Record();
        parameters.candidateTypes = 1 << 7;
        Bitmap digested;
        DigestList digests;
        Bitmap unchanged;
        const Common::Error error = GetFileDigests(parameters, digested, digests, unchanged);
        ASSERT_TRUE(error);
        EXPECT_EQ(TextOf(error), c.text);
        EXPECT_EQ(Testing::Sha256Of(image), sha);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
