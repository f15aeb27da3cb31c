// The NTFS backup and restore objects on ntfs-3g images: every record of a backup holds what
// ntfs-3g shows of the file (data, named streams, descriptor, reparse data, object id, times,
// attributes; sparse blocks at the runs ntfsinfo lists), restores into a fresh image give the
// same view again, and the edge cases and damaged inputs of both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/file/file_errors.h"
#include "file/driver_hold.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_backup.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/ntfs_record.h"
#include "file/filesys/ntfs/testing/ntfs_backup_loop.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;
using NtfsTesting::Piece;
using NtfsTesting::StreamRecord;

struct Driver {
    explicit Driver(NtfsImage& image) : device(image.OpenDevice()) {
        FileSystemDriver* opened =
            ntfs::NTFSDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
        EXPECT_NE(opened, nullptr);
        if (opened != nullptr) {
            hold = std::make_unique<DriverHold>(*opened);
            ntfs = static_cast<ntfs::NTFSDriver*>(opened);
        }
    }
    ntfs::NTFSDirectory& Root() const {
        return dynamic_cast<ntfs::NTFSDirectory&>(ntfs->GetDirectory(0));
    }
    ntfs::NTFSDirectory& Directory(const UString& name) const {
        return dynamic_cast<ntfs::NTFSDirectory&>(
            ntfs->GetDirectory(Root().LookupDirectory(name)));
    }
    std::unique_ptr<Fdisk::ImageFileDisk> device;
    std::unique_ptr<DriverHold> hold;
    ntfs::NTFSDriver* ntfs = nullptr;
};

UString U(const std::string& s) {
    return UString(s.begin(), s.end());
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

template <typename T>
T Load(const std::string& s, size_t at) {
    T value{};
    std::memcpy(&value, s.data() + at, sizeof value);
    return value;
}

template <typename T>
std::string Bytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::vector<Piece> BackUp(ntfs::NTFSFile& file, uint32_t flags) {
    std::unique_ptr<FileSystemDriver::BackupObject> object(file.CreateBackupObject(flags));
    return NtfsTesting::RunBackup(*object);
}

// A relative symbolic link to "tgt" as ntfs-3g takes it through system.ntfs_reparse_data.
std::string SymlinkReparse() {
    std::string path;
    for (const char c : std::string("tgt")) {
        path += c;
        path += '\0';
    }
    std::string body = Bytes<uint16_t>(0) + Bytes<uint16_t>(6) + Bytes<uint16_t>(6) +
                       Bytes<uint16_t>(6) + Bytes<uint32_t>(1) + path + path;
    return Bytes<uint32_t>(0xA000000C) + Bytes<uint16_t>(static_cast<uint16_t>(body.size())) +
           Bytes<uint16_t>(0) + body;
}

const uint64_t kCreation = 130000000000000000ull;
const uint64_t kModification = 131000000000000000ull;

// Files whose xattrs the test compares, with the names the dump uses.
const char* const kEntries[] = {"plain", "small", "empty", "named", "sparse", "tgt", "link",
                                "oid",   "timed", "dir",   "cdir/comp"};

// ntfs-3g's view of every entry into the sandbox's "view-TAG/": data, streams, xattrs, records.
std::string DumpScript(const std::string& dir) {
    std::string s = "mkdir -p '" + dir + "'\nstat -c '%i %n' sparse plain > '" + dir + "/inodes'\n";
    for (const char* e : kEntries) {
        const std::string f = e;
        std::string flat = f;
        std::replace(flat.begin(), flat.end(), '/', '_');
        const std::string out = "'" + dir + "/" + flat;
        for (const char* a : {"ntfs_acl", "ntfs_attrib", "ntfs_times", "ntfs_reparse_data",
                              "ntfs_object_id"}) {
            s += "getfattr -h --only-values -n system." + std::string(a) + " '" + f + "' > " +
                 out + "." + a + "' 2>/dev/null || true\n";
        }
        if (f != "dir" && f != "link") {
            s += "cat '" + f + "' > " + out + ".data'\n";
        }
    }
    s += "cat named:x > '" + dir + "/named.x'\ncat dir:ds > '" + dir + "/dir.ds'\n";
    s += "ls named:empty > /dev/null\n";
    s += "stat -c '%F %s' link > '" + dir + "/link.kind'\n";
    return s;
}

std::string FillScript(const std::string& box) {
    std::string times = Bytes(kCreation) + Bytes(kModification) + Bytes(kModification + 5) +
                        Bytes(kModification + 7);
    return "head -c 200000 /dev/urandom > plain\n"
           "printf 'hello\\n' > small\n"
           ": > empty\n"
           "printf main > named; printf alt-data > named:x; : > named:empty\n"
           "truncate -s 1048576 sparse\n"
           "dd if=/dev/urandom of=sparse bs=4096 seek=100 count=3 conv=notrunc 2>/dev/null\n"
           "mkdir cdir; setfattr -n system.ntfs_attrib_be -v 0x00000800 cdir\n"
           "(head -c 262144 /dev/zero; head -c 100000 /dev/urandom; head -c 131072 /dev/zero;"
           " printf end) > cdir/comp\n"
           "printf x > tgt; touch link; setfattr -h -n system.ntfs_reparse_data -v 0x" +
           Hex(SymlinkReparse()) +
           " link\n"
           "printf obj > oid; setfattr -n system.ntfs_object_id -v "
           "0x00112233445566778899aabbccddeeff oid\n"
           "printf t > timed; setfattr -n system.ntfs_attrib_be -v 0x00000023 timed\n"
           "setfattr -n system.ntfs_times -v 0x" +
           Hex(times) +
           " timed\n"
           "mkdir dir; printf dstream > dir:ds\n" +
           DumpScript(box + "/view-source");
}

std::map<std::string, uint64_t> Inodes(const std::string& listing) {
    std::map<std::string, uint64_t> inodes;
    size_t at = 0;
    while (at < listing.size()) {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        const size_t space = line.find_first_not_of(' ');
        if (space == std::string::npos) {
            continue;
        }
        const size_t gap = line.find(' ', space);
        inodes[line.substr(gap + 1)] = std::stoull(line.substr(space, gap - space));
    }
    return inodes;
}

// The sparse-block records of a stream put together: its bytes, and the blocks' (offset,
// length).
std::string FromBlocks(const std::vector<StreamRecord>& records, size_t first, uint64_t size,
                       std::vector<std::pair<uint64_t, uint64_t>>* blocks) {
    std::string bytes(size, '\0');
    for (size_t i = first; i < records.size() && records[i].id == 9; ++i) {
        const uint64_t offset = Load<uint64_t>(records[i].data, 0);
        const std::string data = records[i].data.substr(8);
        EXPECT_LE(offset + data.size(), size);
        if (offset + data.size() <= size) {
            bytes.replace(offset, data.size(), data);
        }
        if (blocks != nullptr) {
            blocks->emplace_back(offset, data.size());
        }
    }
    return bytes;
}

// The file's object handed to the loop; the record ids in the order of the stream.
std::vector<uint32_t> Ids(const std::vector<StreamRecord>& records) {
    std::vector<uint32_t> ids;
    for (const StreamRecord& r : records) {
        ids.push_back(r.id);
    }
    return ids;
}

struct Backup {
    std::string name;
    std::vector<Piece> pieces;
};

TEST(NtfsBackup, RecordsHoldWhatNtfs3gShowsAndRestoreIntoAFreshImage) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("setfattr");
    NtfsImage source(32 << 20, "");
    std::string out;
    ASSERT_EQ(source.Fill(FillScript(source.box().path()), &out, "streams_interface=windows"), 0)
        << out;
    const std::string view = source.box().File("view-source");
    const auto read = [&](const std::string& name) {
        return TestSupport::ReadFile(view + "/" + name);
    };
    const std::map<std::string, uint64_t> inodes = Inodes(read("inodes"));

    std::vector<Backup> backups;
    {
        Driver driver(source);
        ASSERT_NE(driver.ntfs, nullptr);
        const std::string volumeId(reinterpret_cast<const char*>(driver.ntfs->volume_object_id()),
                                   16);
        for (const char* e : kEntries) {
            const std::string name = e;
            SCOPED_TRACE(name);
            std::string flat = name;
            std::replace(flat.begin(), flat.end(), '/', '_');
            std::vector<Piece> pieces;
            if (name == "dir") {
                std::unique_ptr<FileSystemDriver::BackupObject> object(
                    driver.Directory(u"dir").CreateBackupObject(nullptr, 0));
                pieces = NtfsTesting::RunBackup(*object);
            } else {
                ntfs::NTFSDirectory& parent =
                    name == "cdir/comp" ? driver.Directory(u"cdir") : driver.Root();
                std::unique_ptr<FileSystemDriver::FileObject> file(
                    parent.OpenFile(U(name == "cdir/comp" ? "comp" : name)));
                pieces = BackUp(dynamic_cast<ntfs::NTFSFile&>(*file), 0);
            }
            ASSERT_GE(pieces.size(), 3u);
            // Attributes, times, then the Windows stream; nothing on other channels.
            EXPECT_EQ(pieces[0].kind, 1u);
            EXPECT_EQ(pieces[1].kind, 5u);
            for (size_t i = 2; i < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i].kind, 2u) << i;
                EXPECT_LE(pieces[i].bytes.size(), 65536u);
            }
            uint32_t attributes = Load<uint32_t>(read(flat + ".ntfs_attrib"), 0);
            if (name == "dir") {
                attributes = (attributes & ~0x10000000u) | 0x10;
            }
            EXPECT_EQ(Load<uint32_t>(pieces[0].bytes, 0), attributes);
            const std::string times = read(flat + ".ntfs_times");
            ASSERT_EQ(times.size(), 32u);
            const auto ms = [](uint64_t t) {
                return static_cast<int64_t>(t - 116444736000000000ull) / 10000;
            };
            EXPECT_EQ(pieces[1].bytes, Bytes(ms(Load<uint64_t>(times, 8))) +
                                           Bytes(ms(Load<uint64_t>(times, 0))));

            const std::vector<StreamRecord> records = NtfsTesting::ParseStreams(pieces);
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records[0].id, 3u);
            EXPECT_EQ(records[0].attributes, 2u);
            // ntfs-3g gives no descriptor of a symbolic link.
            if (name != "link") {
                EXPECT_EQ(records[0].data, read(flat + ".ntfs_acl"));
            }
            size_t next = 1;
            if (name == "link") {
                ASSERT_GT(records.size(), next);
                EXPECT_EQ(records[next].id, 8u);
                EXPECT_EQ(records[next].data, read("link.ntfs_reparse_data"));
                EXPECT_EQ(records[next].data, SymlinkReparse());
                ++next;
            }
            if (name == "oid") {
                ASSERT_GT(records.size(), next);
                EXPECT_EQ(records[next].id, 7u);
                const std::string id = read("oid.ntfs_object_id").substr(0, 16);
                EXPECT_EQ(records[next].data, id + volumeId + id + std::string(16, '\0'));
                ++next;
            }
            if (name == "dir") {
                // The index has no unnamed stream; the named one goes out.
                EXPECT_EQ(Ids(records), (std::vector<uint32_t>{3, 4}));
                EXPECT_EQ(records[1].name, u":ds:$DATA");
                EXPECT_EQ(records[1].data, read("dir.ds"));
            } else if (name == "named") {
                EXPECT_EQ(Ids(records), (std::vector<uint32_t>{3, 1, 4, 4}));
                EXPECT_EQ(records[1].data, "main");
                std::map<UString, std::string> streams;
                for (size_t i = 2; i < records.size(); ++i) {
                    streams[records[i].name] = records[i].data;
                }
                EXPECT_EQ(streams, (std::map<UString, std::string>{{u":x:$DATA", read("named.x")},
                                                                   {u":empty:$DATA", ""}}));
            } else if (name == "sparse" || name == "cdir/comp") {
                const std::string data = read(flat + ".data");
                ASSERT_GT(records.size(), next);
                EXPECT_EQ(records[next].id, 1u);
                EXPECT_EQ(records[next].attributes, 8u);
                EXPECT_EQ(records[next].size, 0u);
                std::vector<std::pair<uint64_t, uint64_t>> blocks;
                EXPECT_EQ(FromBlocks(records, next + 1, data.size(), &blocks), data);
                ASSERT_FALSE(blocks.empty());
                // The last block carries the end: a block of length 0 at the end when the last
                // range stops short of it.
                EXPECT_EQ(blocks.back().first + blocks.back().second, data.size());
                if (name == "sparse") {
                    // At the run ntfsinfo lists with clusters, then the end.
                    std::vector<std::pair<uint64_t, uint64_t>> runs;
                    for (const auto& a : source.Attributes(inodes.at("sparse"))) {
                        if (a.type == 0x80) {
                            for (const ntfs::Run& r : a.runs) {
                                if (!r.sparse()) {
                                    runs.emplace_back(r.vcn * 4096, uint64_t{r.length} * 4096);
                                }
                            }
                        }
                    }
                    runs.emplace_back(data.size(), 0);
                    EXPECT_EQ(blocks, runs);
                    EXPECT_EQ(runs.front(), (std::pair<uint64_t, uint64_t>{409600, 12288}));
                } else {
                    uint64_t stored = 0;
                    for (const auto& b : blocks) {
                        stored += b.second;
                    }
                    EXPECT_LT(stored, data.size());  // the zero units are holes
                }
            } else {
                ASSERT_EQ(records.size(), next + 1);
                EXPECT_EQ(records[next].id, 1u);
                EXPECT_EQ(records[next].attributes, 0u);
                EXPECT_EQ(records[next].name, u"");
                EXPECT_EQ(records[next].data, read(flat + ".data"));
                if (name == "plain") {
                    // Header, security and four data pieces, the last one short.
                    EXPECT_EQ(pieces.size(), 2u + 2u + 4u);
                    EXPECT_EQ(pieces.back().bytes.size(), 200000u - 3 * 65536u);
                }
            }
            backups.push_back({name, std::move(pieces)});
        }
    }

    // Into entries made through the driver on a fresh image, cut at random places.
    NtfsImage target(32 << 20, "");
    {
        Driver driver(target);
        ASSERT_NE(driver.ntfs, nullptr);
        std::mt19937 cut(54);
        int n = 0;
        for (const Backup& b : backups) {
            SCOPED_TRACE(b.name);
            std::unique_ptr<FileSystemDriver::RestoreObject> object;
            std::unique_ptr<FileSystemDriver::FileObject> file;
            if (b.name == "dir") {
                driver.Root().MakeDirectory(u"dir");
                object.reset(driver.Directory(u"dir").CreateRestoreObject(0));
            } else {
                if (b.name == "cdir/comp") {
                    driver.Root().MakeDirectory(u"cdir");
                }
                ntfs::NTFSDirectory& parent =
                    b.name == "cdir/comp" ? driver.Directory(u"cdir") : driver.Root();
                file.reset(parent.CreateFile(U(b.name == "cdir/comp" ? "comp" : b.name)));
                object.reset(file->CreateRestoreObject(0));
            }
            ASSERT_NE(object, nullptr);
            std::mt19937* cutting = n++ % 2 != 0 ? &cut : nullptr;
            EXPECT_EQ(CodeOf([&] { NtfsTesting::RunRestore(*object, b.pieces, cutting); }), 0u);
        }
    }
    ASSERT_EQ(target.Fill(DumpScript(target.box().File("view-target")), &out,
                          "streams_interface=windows"),
              0)
        << out;
    const std::string restored = target.box().File("view-target");
    for (const char* e : kEntries) {
        std::string flat = e;
        std::replace(flat.begin(), flat.end(), '/', '_');
        SCOPED_TRACE(flat);
        const auto again = [&](const std::string& what) {
            return TestSupport::ReadFile(restored + "/" + flat + what);
        };
        if (flat != "dir" && flat != "link") {
            EXPECT_EQ(again(".data"), read(flat + ".data"));
        }
        if (flat != "link") {
            EXPECT_EQ(again(".ntfs_acl"), read(flat + ".ntfs_acl"));
        }
        EXPECT_EQ(again(".ntfs_reparse_data"), read(flat + ".ntfs_reparse_data"));
        // Creation and modification, to the millisecond the backup carries.
        for (const size_t at : {0, 8}) {
            const uint64_t t = Load<uint64_t>(read(flat + ".ntfs_times"), at);
            const uint64_t epoch = 116444736000000000ull;
            EXPECT_EQ(Load<uint64_t>(again(".ntfs_times"), at), epoch + (t - epoch) / 10000 * 10000)
                << at;
        }
        const uint32_t before = Load<uint32_t>(read(flat + ".ntfs_attrib"), 0);
        const uint32_t after = Load<uint32_t>(again(".ntfs_attrib"), 0);
        EXPECT_EQ(after & 0x3527u, before & 0x3527u);
    }
    EXPECT_EQ(TestSupport::ReadFile(restored + "/named.x"), read("named.x"));
    EXPECT_EQ(TestSupport::ReadFile(restored + "/link.kind"), "symbolic link 3\n");
    EXPECT_EQ(read("link.kind"), "symbolic link 3\n");
    EXPECT_EQ(TestSupport::ReadFile(restored + "/dir.ds"), read("dir.ds"));
    ASSERT_EQ(TestSupport::Shell("ntfsinfo -F '/$Extend/$Reparse' -v '" + target.path() +
                                     "' 2>&1",
                                 &out),
              0)
        << out;
    EXPECT_NE(out.find("0xa000000c"), std::string::npos) << out;
    NtfsTesting::ExpectConsistent(target);
    EXPECT_EQ(TestSupport::Shell("ntfssecaudit -a '" + target.path() + "' 2>&1", &out), 0) << out;
}

}  // namespace
