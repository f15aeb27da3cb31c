// The NTFS backup and restore objects on ntfs-3g images: every record of a backup holds what
// ntfs-3g shows of the file (data, named streams, descriptor, reparse data, object id, times,
// attributes; sparse blocks at the runs ntfsinfo lists), restores into a fresh image give the
// same view again, and the edge cases and damaged inputs of both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;
using NtfsTesting::Piece;
using NtfsTesting::StreamRecord;

using NtfsTesting::Driver;

// Widens one char to one UString unit, with no UTF-8 decoding, so it suits the plain ASCII entry
// names used here.
UString U(const std::string& s) {
    return UString(s.begin(), s.end());
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned so that one of 0x80 or more gives an index from 8 to 15
    // after the shift, not a negative one. The high half goes first: byte 0x2f becomes "2f", the
    // order setfattr wants after "0x".
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads a field of a record by copying, so `at` needs no alignment. The string must hold sizeof(T)
// bytes from `at` on, and the value comes out in the byte order of the host, which has to be
// little-endian to match the on-disk and backup formats.
template <typename T>
T Load(const std::string& s, size_t at) {
    T value{};
    std::memcpy(&value, s.data() + at, sizeof value);
    return value;
}

// The inverse of Load. The width of the field is the width of T, so callers spell out the type
// wherever the argument alone would give the wrong one: Bytes<uint16_t>(6) is two bytes, while
// Bytes(6) would be four.
template <typename T>
std::string Bytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Runs a whole backup of an open file. The object is owned here and destroyed before the return,
// while `file` is still open; the caller keeps just the pieces.
std::vector<Piece> BackUp(ntfs::NTFSFile& file, uint32_t flags) {
    std::unique_ptr<FileSystemDriver::BackupObject> object(file.CreateBackupObject(flags));
    return NtfsTesting::RunBackup(*object);
}

// A relative symbolic link to "tgt" as ntfs-3g takes it through system.ntfs_reparse_data.
std::string SymlinkReparse() {
    // The name as UTF-16LE without a terminator: three letters, 6 bytes.
    std::string path;
    for (const char c : std::string("tgt")) {
        path += c;
        path += '\0';
    }
    // Offset and length of the target name (0, 6), offset and length of the printed name (6, 6),
    // then flag 1 for a relative link. Offsets count from the start of the names, which is why the
    // second copy of the path sits at 6. The body is 8 + 4 + 12 = 24 bytes.
    std::string body = Bytes<uint16_t>(0) + Bytes<uint16_t>(6) + Bytes<uint16_t>(6) +
                       Bytes<uint16_t>(6) + Bytes<uint32_t>(1) + path + path;
    // The length field counts the body alone, 24, not the 8 bytes of tag, length and reserved
    // field in front of it.
    return Bytes<uint32_t>(0xA000000C) + Bytes<uint16_t>(static_cast<uint16_t>(body.size())) +
           Bytes<uint16_t>(0) + body;
}

// Times in NTFS units, 100 ns since 1601. Both are whole milliseconds after 1970 (1355526400000
// and 1455526400000), so they pass through the backup's millisecond times without loss.
const uint64_t kCreation = 130000000000000000ull;
const uint64_t kModification = 131000000000000000ull;

// Files whose xattrs the test compares, with the names the dump uses.
const char* const kEntries[] = {"plain", "small", "empty", "named", "sparse",   "tgt",
                                "link",  "oid",   "timed", "dir",   "cdir/comp"};

// ntfs-3g's view of every entry into the sandbox's "view-TAG/": data, streams, xattrs, records.
std::string DumpScript(const std::string& dir) {
    // The inode numbers are kept because ntfsinfo's attribute lists are looked up by number later
    // in the test.
    std::string s = "mkdir -p '" + dir + "'\nstat -c '%i %n' sparse plain > '" + dir + "/inodes'\n";
    for (const char* e : kEntries) {
        const std::string f = e;
        // The slash is replaced so that the output for "cdir/comp" is a plain file, cdir_comp.*,
        // in the view directory and needs no subdirectory.
        std::string flat = f;
        std::replace(flat.begin(), flat.end(), '/', '_');
        // The opening quote is closed by whoever appends the suffix, so this string is not a
        // complete shell word by itself.
        const std::string out = "'" + dir + "/" + flat;
        for (const char* a :
             {"ntfs_acl", "ntfs_attrib", "ntfs_times", "ntfs_reparse_data", "ntfs_object_id"}) {
            // With -h the link's own attributes are read, not those of "tgt". An attribute the
            // entry does not have leaves an empty file instead of stopping the script, and two
            // empty files compare equal between the source and the restored view.
            s += "getfattr -h --only-values -n system." + std::string(a) + " '" + f + "' > " + out +
                 "." + a + "' 2>/dev/null || true\n";
        }
        // A directory has no data to print, and cat on the link would follow it and show the data
        // of "tgt".
        if (f != "dir" && f != "link") {
            s += "cat '" + f + "' > " + out + ".data'\n";
        }
    }
    // The name:stream paths reach named streams just when the volume is mounted with
    // streams_interface=windows, so whoever runs this script has to pass that option.
    s += "cat named:x > '" + dir + "/named.x'\ncat dir:ds > '" + dir + "/dir.ds'\n";
    // An empty stream has no bytes to compare, so it is merely looked up by name.
    s += "ls named:empty > /dev/null\n";
    s += "stat -c '%F %s' link > '" + dir + "/link.kind'\n";
    return s;
}

std::string FillScript(const std::string& box) {
    // The four values of system.ntfs_times, creation first and modification second. The last two
    // are slightly off the modification time, so a mix-up of the fields would show.
    std::string times = Bytes(kCreation) + Bytes(kModification) + Bytes(kModification + 5) +
                        Bytes(kModification + 7);
    // The order of the commands matters. `cdir` gets the compressed attribute before `comp` is
    // made in it, since new files inherit it. `timed` gets its times after its data and
    // attributes, which would otherwise stamp newer ones. `sparse` is 1 MiB of hole with three
    // 4096-byte blocks written from block 100, that is 12288 bytes at 409600; notrunc keeps the
    // size. `comp` is zeros, random bytes and zeros, so it has units that need no clusters and
    // units that do not compress. The dump comes last, when everything is in place.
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

// Turns lines of "number name" into a map from name to number: "64 sparse" gives inodes["sparse"]
// = 64. Padding in front of the number and blank lines are skipped.
std::map<std::string, uint64_t> Inodes(const std::string& listing) {
    std::map<std::string, uint64_t> inodes;
    size_t at = 0;
    while (at < listing.size()) {
        const size_t end = listing.find('\n', at);
        // For a last line without a newline `end` is npos; the count is then far too large and
        // substr cuts it at the end of the string.
        const std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        const size_t space = line.find_first_not_of(' ');
        if (space == std::string::npos) {
            continue;
        }
        const size_t gap = line.find(' ', space);
        // The name is all that follows the first space after the number, so a name with spaces
        // would stay whole.
        inodes[line.substr(gap + 1)] = std::stoull(line.substr(space, gap - space));
    }
    return inodes;
}

// The sparse-block records of a stream put together: its bytes, and the blocks' (offset,
// length).
std::string FromBlocks(const std::vector<StreamRecord>& records, size_t first, uint64_t size,
                       std::vector<std::pair<uint64_t, uint64_t>>* blocks) {
    // Starting from zeros makes the ranges that no block covers read as holes, so the result can
    // be compared directly with what cat gives.
    std::string bytes(size, '\0');
    // The blocks of one stream follow each other; the first record of another kind ends them.
    for (size_t i = first; i < records.size() && records[i].id == 9; ++i) {
        // The data of a block record starts with its 64-bit offset in the stream, and the bytes
        // after those 8 belong at that offset. A record of 8 bytes is a block of length 0.
        const uint64_t offset = Load<uint64_t>(records[i].data, 0);
        const std::string data = records[i].data.substr(8);
        EXPECT_LE(offset + data.size(), size);
        // EXPECT_LE reports a block past the end but does not stop the function, so the copy needs
        // its own check: replace would throw or lengthen the string.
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

// What the restore half of the test works from: the pieces are kept after the source driver is
// gone, so nothing can be read from the source image by then.
struct Backup {
    std::string name;
    std::vector<Piece> pieces;
};

// With CORVALEN_NTFS_RESTORE_SEEDS set, the backups are also written there as inputs of the
// ntfs_restore fuzz target: a byte for the entry kind, then (kind, u16 length, bytes) chunks.
void WriteRestoreSeeds(const std::vector<Backup>& backups) {
    const char* dir = std::getenv("CORVALEN_NTFS_RESTORE_SEEDS");
    if (dir == nullptr) {
        return;
    }
    for (const Backup& b : backups) {
        // The entry kind byte: 1 for the directory, 0 for a file.
        std::string seed(1, b.name == "dir" ? '\1' : '\0');
        for (const Piece& p : b.pieces) {
            // The length field has 16 bits, so a full 65536-byte piece is written as two chunks,
            // of 65535 bytes and 1 byte. Both keep the piece's kind, and a restore takes chunks
            // cut at any place.
            for (size_t at = 0; at < p.bytes.size(); at += 65535) {
                const std::string part = p.bytes.substr(at, 65535);
                seed += static_cast<char>(p.kind);
                seed += Bytes<uint16_t>(static_cast<uint16_t>(part.size()));
                seed += part;
            }
        }
        // Flattened as in the dump, so that the seed for "cdir/comp" lands directly in the seed
        // directory.
        std::string flat = b.name;
        std::replace(flat.begin(), flat.end(), '/', '_');
        TestSupport::WriteFile(std::string(dir) + "/" + flat, seed);
    }
}

// Goes round in a full circle: ntfs-3g fills an image and dumps its view, the driver backs up each
// entry and the records are checked against that view, then the backups are restored into an empty
// image and ntfs-3g dumps its view again. The driver objects live in inner blocks because ntfs-3g
// and ntfsinfo must find the image written and closed before they open it.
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
        // The volume's own id, expected further down inside the object id record.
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
            // Attributes, times and at least one piece of the Windows stream; the checks below
            // index the first two without asking again.
            ASSERT_GE(pieces.size(), 3u);
            // Attributes, times, then the Windows stream; nothing on other channels.
            EXPECT_EQ(pieces[0].kind, 1u);
            EXPECT_EQ(pieces[1].kind, 5u);
            for (size_t i = 2; i < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i].kind, 2u) << i;
                EXPECT_LE(pieces[i].bytes.size(), 65536u);
            }
            // ntfs-3g shows a directory with the on-disk bit 0x10000000, whereas the backup
            // carries the Windows directory bit 0x10, so the expected value swaps one for the
            // other.
            uint32_t attributes = Load<uint32_t>(read(flat + ".ntfs_attrib"), 0);
            if (name == "dir") {
                attributes = (attributes & ~0x10000000u) | 0x10;
            }
            EXPECT_EQ(Load<uint32_t>(pieces[0].bytes, 0), attributes);
            const std::string times = read(flat + ".ntfs_times");
            ASSERT_EQ(times.size(), 32u);
            const auto ms = [](uint64_t t) {
                // From 100 ns units since 1601 to milliseconds since 1970; the constant is the
                // distance between the two epochs. The difference is made signed before the
                // division so that a time before 1970 comes out negative. For kCreation:
                // 13555264000000000 / 10000 = 1355526400000.
                return static_cast<int64_t>(t - 116444736000000000ull) / 10000;
            };
            // The two sides order the times differently: ntfs-3g puts creation at 0 and
            // modification at 8, while the backup sends modification first.
            EXPECT_EQ(pieces[1].bytes,
                      Bytes(ms(Load<uint64_t>(times, 8))) + Bytes(ms(Load<uint64_t>(times, 0))));

            const std::vector<StreamRecord> records = NtfsTesting::ParseStreams(pieces);
            ASSERT_FALSE(records.empty());
            // The descriptor leads the Windows stream of every entry here. Id 3 is security data,
            // and attribute 2 marks a stream that contains it.
            EXPECT_EQ(records[0].id, 3u);
            EXPECT_EQ(records[0].attributes, 2u);
            // ntfs-3g gives no descriptor of a symbolic link.
            if (name != "link") {
                EXPECT_EQ(records[0].data, read(flat + ".ntfs_acl"));
            }
            // The index of the record expected next. The link and object id branches move it past
            // their own record, so the data checks below hold with or without one.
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
                // The attribute may show more than the id itself, so the first 16 bytes are taken.
                const std::string id = read("oid.ntfs_object_id").substr(0, 16);
                // Four ids of 16 bytes make up the 64-byte record: the object id, the volume's id,
                // the object id again as the birth id, and an empty domain id. setfattr gave the
                // file the first one alone.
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
                // The two named streams are compared by name, since their order among each other
                // is not part of the expectation. If one name came twice the map would hold one
                // entry and the comparison would fail.
                std::map<UString, std::string> streams;
                for (size_t i = 2; i < records.size(); ++i) {
                    streams[records[i].name] = records[i].data;
                }
                EXPECT_EQ(streams, (std::map<UString, std::string>{{u":x:$DATA", read("named.x")},
                                                                   {u":empty:$DATA", ""}}));
            } else if (name == "sparse" || name == "cdir/comp") {
                const std::string data = read(flat + ".data");
                ASSERT_GT(records.size(), next);
                // The data record of a sparse or compressed file is a bare header: attribute 8
                // marks it sparse, its size is 0, and the content follows in block records of id
                // 9.
                EXPECT_EQ(records[next].id, 1u);
                EXPECT_EQ(records[next].attributes, 8u);
                EXPECT_EQ(records[next].size, 0u);
                std::vector<std::pair<uint64_t, uint64_t>> blocks;
                // For the compressed file too the blocks must add up to what cat shows, so they
                // carry the uncompressed bytes.
                EXPECT_EQ(FromBlocks(records, next + 1, data.size(), &blocks), data);
                ASSERT_FALSE(blocks.empty());
                // The last block carries the end: a block of length 0 at the end when the last
                // range stops short of it.
                EXPECT_EQ(blocks.back().first + blocks.back().second, data.size());
                if (name == "sparse") {
                    // At the run ntfsinfo lists with clusters, then the end.
                    std::vector<std::pair<uint64_t, uint64_t>> runs;
                    // The expected blocks come from ntfsinfo's run list, independent of the
                    // driver. Cluster numbers are multiplied by the image's cluster size of 4096:
                    // a run of 3 clusters at 100 gives (409600, 12288).
                    for (const auto& a : source.Attributes(inodes.at("sparse"))) {
                        if (a.type == 0x80) {
                            for (const ntfs::Run& r : a.runs) {
                                if (!r.sparse()) {
                                    runs.emplace_back(r.vcn * 4096, uint64_t{r.length} * 4096);
                                }
                            }
                        }
                    }
                    // The hole after the last run reaches the end of the file, so a block of
                    // length 0 at 1048576 must close the list and carry the size.
                    runs.emplace_back(data.size(), 0);
                    EXPECT_EQ(blocks, runs);
                    // Fixed numbers from the fill script, so that an unexpected allocation by
                    // ntfs-3g cannot turn the comparison above into one of two equally wrong
                    // lists.
                    EXPECT_EQ(runs.front(), (std::pair<uint64_t, uint64_t>{409600, 12288}));
                } else {
                    // Where the blocks of the compressed file fall depends on its units, so the
                    // sum alone is checked: it must stay below the 493219 bytes of the file.
                    uint64_t stored = 0;
                    for (const auto& b : blocks) {
                        stored += b.second;
                    }
                    EXPECT_LT(stored, data.size());  // the zero units are holes
                }
            } else {
                // An ordinary file has exactly one record more, its unnamed stream, even when it
                // is empty.
                ASSERT_EQ(records.size(), next + 1);
                EXPECT_EQ(records[next].id, 1u);
                EXPECT_EQ(records[next].attributes, 0u);
                EXPECT_EQ(records[next].name, u"");
                EXPECT_EQ(records[next].data, read(flat + ".data"));
                if (name == "plain") {
                    // Header, security and four data pieces, the last one short.
                    EXPECT_EQ(pieces.size(), 2u + 2u + 4u);
                    // Three full pieces take 196608 bytes, which leaves 3392 for the last.
                    EXPECT_EQ(pieces.back().bytes.size(), 200000u - 3 * 65536u);
                }
            }
            backups.push_back({name, std::move(pieces)});
        }
    }

    WriteRestoreSeeds(backups);

    // Into entries made through the driver on a fresh image, cut at random places.
    NtfsImage target(32 << 20, "");
    {
        Driver driver(target);
        ASSERT_NE(driver.ntfs, nullptr);
        // A fixed seed, so that a failure can be repeated with the same sequence.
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
                    // Made as an ordinary directory: `cdir` itself is not among the backups, so
                    // `comp` inherits no compression here and the attribute comparison below
                    // leaves that bit out.
                    driver.Root().MakeDirectory(u"cdir");
                }
                ntfs::NTFSDirectory& parent =
                    b.name == "cdir/comp" ? driver.Directory(u"cdir") : driver.Root();
                file.reset(parent.CreateFile(U(b.name == "cdir/comp" ? "comp" : b.name)));
                object.reset(file->CreateRestoreObject(0));
            }
            ASSERT_NE(object, nullptr);
            // Every second backup is cut at random places and the others go in as the pieces came,
            // so both ways are covered on the same image.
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
        // For entries without reparse data both sides are empty, so this also shows that the
        // restore added none.
        EXPECT_EQ(again(".ntfs_reparse_data"), read(flat + ".ntfs_reparse_data"));
        // Creation and modification, to the millisecond the backup carries.
        for (const size_t at : {0, 8}) {
            const uint64_t t = Load<uint64_t>(read(flat + ".ntfs_times"), at);
            const uint64_t epoch = 116444736000000000ull;
            // The expected time is the source time rounded down to a whole millisecond: 123456789
            // units after the epoch become 123450000.
            EXPECT_EQ(Load<uint64_t>(again(".ntfs_times"), at), epoch + (t - epoch) / 10000 * 10000)
                << at;
        }
        const uint32_t before = Load<uint32_t>(read(flat + ".ntfs_attrib"), 0);
        const uint32_t after = Load<uint32_t>(again(".ntfs_attrib"), 0);
        // The mask keeps the bits a restore must bring back, such as read-only, hidden, system,
        // archive and reparse point. Sparse (0x200) and compressed (0x800) are left out, since
        // they describe how the data is stored and the new file may store it differently.
        EXPECT_EQ(after & 0x3527u, before & 0x3527u);
    }
    EXPECT_EQ(TestSupport::ReadFile(restored + "/named.x"), read("named.x"));
    // The size of a symbolic link is the length of its target, 3 for "tgt", so ntfs-3g has
    // understood the reparse data and not just stored it.
    EXPECT_EQ(TestSupport::ReadFile(restored + "/link.kind"), "symbolic link 3\n");
    EXPECT_EQ(read("link.kind"), "symbolic link 3\n");
    EXPECT_EQ(TestSupport::ReadFile(restored + "/dir.ds"), read("dir.ds"));
    // The volume keeps an index of its reparse points. Finding the link's tag there shows that the
    // restore updated the index as well as the file.
    ASSERT_EQ(
        TestSupport::Shell("ntfsinfo -F '/$Extend/$Reparse' -v '" + target.path() + "' 2>&1", &out),
        0)
        << out;
    EXPECT_NE(out.find("0xa000000c"), std::string::npos) << out;
    NtfsTesting::ExpectConsistent(target);
    EXPECT_EQ(TestSupport::Shell("ntfssecaudit -a '" + target.path() + "' 2>&1", &out), 0) << out;
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A key blob laid out as the reader expects: a header, then a decryption list and a recovery
// list of `decryption` and `recovery` entries, each with a certificate-hash key information
// block, an 8-byte hash and an 8-byte key whose bytes carry the marker.
std::string KeyBlob(uint32_t decryption, uint32_t recovery, uint8_t marker) {
    const auto list = [&](uint32_t entries) {
        std::string l = Bytes<uint32_t>(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            // One entry of 0x40 bytes. The key offset counts from the start of the entry, but the
            // inner offsets do not: the key information is at 0x10, its hash header at 0x10 + 0x18
            // = 0x28, and the hash 8 bytes after that header, at 0x30. The key follows at 0x38 and
            // ends the entry.
            std::string e(0x40, '\0');
            const auto put = [&](size_t at, uint32_t v) { std::memcpy(&e[at], &v, 4); };
            put(0, 0x40);     // length
            put(4, 0x10);     // key information
            put(8, 8);        // key length
            put(12, 0x38);    // key offset
            put(0x18, 3);     // certificate hash
            put(0x20, 0x18);  // hash header
            put(0x28, 8);     // hash offset from its header
            put(0x2C, 8);     // hash length
            // The hash gets other bytes than the key, so one cannot pass for the other. The marker
            // differs between the fixtures of one image, which makes each blob unique on disk; the
            // patching in the test relies on that.
            std::memset(&e[0x30], marker ^ 0xAA, 8);
            std::memset(&e[0x38], marker, 8);
            l += e;
        }
        return l;
    };
    // The header is 0x48 bytes. The offsets of the two lists are at 0x40 and 0x44 and stay 0 for a
    // list that is left out.
    std::string blob(0x48, '\0');
    const auto put = [&](size_t at, uint32_t v) { std::memcpy(&blob[at], &v, 4); };
    if (decryption != 0) {
        // The offset is the length of the blob so far, so it has to be taken before the list is
        // appended. With one decryption entry the list starts at 0x48 and the blob ends at 0x48 +
        // 4 + 0x40 = 0x8C.
        put(0x40, static_cast<uint32_t>(blob.size()));
        blob += list(decryption);
    }
    if (recovery != 0) {
        put(0x44, static_cast<uint32_t>(blob.size()));
        blob += list(recovery);
    }
    // The total length goes in last, when both lists are there.
    put(0, static_cast<uint32_t>(blob.size()));
    return blob;
}

// What an efs_raw mount reads and writes for a stream of `size` bytes: the stored sectors,
// then the 16-bit count of padding bytes.
std::string RawForm(const std::string& stored, uint64_t size) {
    // For 100 bytes stored in one sector the count is 412, for 70000 bytes in 137 sectors it is
    // 144, and for a whole number of sectors it is 0.
    return stored + Bytes<uint16_t>(static_cast<uint16_t>(stored.size() - size));
}

// The same seed gives the same bytes, and different seeds give the streams contents that can be
// told apart.
std::string Random(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(random());
    }
    return s;
}

struct EncryptedFixture {
    std::string name;
    uint64_t size;
    std::string blob;
    // A field of the blob patched on disk: (offset, u32 value); none when offset is ~0.
    size_t patchAt = ~size_t{0};
    uint32_t patchValue = 0;
    // Access denied when the blob is sound but no key can be had for it, corrupted when the blob
    // contradicts itself.
    uint32_t readCode;  // of a decrypted read
};

// The damaged fixtures start from a sound blob of 0x8C bytes whose list is at 0x48 and whose entry
// is at 0x4C, and change one field. The total length becomes 0x8D, one more than there is; the
// list offset becomes 0, so there is no list at all, or 0x8C, the very end; the entry's length
// becomes 0; its key offset becomes 0x1000, far outside; or the count says 2 where one entry fits.
// The unpatched ones vary the size and number of the entries in both lists.
std::vector<EncryptedFixture> EncryptedFixtures() {
    return {
        {"e100", 100, KeyBlob(1, 0, 1), ~size_t{0}, 0, file_error::access_denied},
        {"e70k", 70000, KeyBlob(1, 1, 2), ~size_t{0}, 0, file_error::access_denied},
        {"recovery-only", 10, KeyBlob(0, 2, 3), ~size_t{0}, 0, file_error::access_denied},
        {"many", 10, KeyBlob(3, 2, 4), ~size_t{0}, 0, file_error::access_denied},
        {"length", 10, KeyBlob(1, 0, 5), 0, 0x8D, file_error::corrupted},
        {"no-lists", 10, KeyBlob(1, 0, 6), 0x40, 0, file_error::corrupted},
        {"list-past", 10, KeyBlob(1, 0, 7), 0x40, 0x8C, file_error::corrupted},
        {"entry-zero", 10, KeyBlob(1, 0, 8), 0x4C, 0, file_error::corrupted},
        {"key-past", 10, KeyBlob(1, 0, 9), 0x4C + 12, 0x1000, file_error::corrupted},
        {"count-past", 10, KeyBlob(1, 0, 10), 0x48, 2, file_error::corrupted},
    };
}

// Writes ciphertext and key blobs through an efs_raw mount, damages some blobs directly on the
// image, and then opens the files with the driver. For each file it checks that decrypted reads
// fail with the right code, that the stored sectors can still be read as they are, and that the
// raw export carries them whole.
TEST(NtfsEncrypted, RawExportDecryptedReadsAndKeyBlobChecks) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("setfattr");
    NtfsImage image(16 << 20, "");
    const std::vector<EncryptedFixture> fixtures = EncryptedFixtures();
    std::string script;
    std::map<std::string, std::string> stored;
    uint32_t seed = 1;
    for (const EncryptedFixture& f : fixtures) {
        // Rounded up to whole sectors, since ciphertext is stored in full ones: 10 or 100 bytes
        // take one sector, 70000 bytes take 137.
        const uint64_t sectors = (f.size + 511) / 512;
        stored[f.name] = Random(sectors * 512, seed++);
        image.box().WriteFile(f.name + ".raw", RawForm(stored[f.name], f.size));
        script += "cat '" + image.box().File(f.name + ".raw") + "' > " + f.name +
                  "\nsetfattr -n user.ntfs.efsinfo -v 0x" + Hex(f.blob) + " " + f.name +
                  "\ngetfattr --only-values -n user.ntfs.efsinfo " + f.name + " > '" +
                  image.box().File(f.name + ".efs") + "'\n";
    }
    std::string out;
    ASSERT_EQ(image.Fill(script, &out, "efs_raw"), 0) << out;
    for (const EncryptedFixture& f : fixtures) {
        EXPECT_EQ(image.box().ReadFile(f.name + ".efs"), f.blob) << f.name;
        // The .efs copy was read through the mount before this point, so for a patched fixture it
        // holds the blob as it was before the damage.
        if (f.patchAt != ~size_t{0}) {
            const std::string disk = image.Bytes();
            const size_t at = disk.find(f.blob);
            ASSERT_NE(at, std::string::npos) << f.name;
            // A second match would leave it open which copy belongs to the file, so the blob has
            // to occur exactly once.
            ASSERT_EQ(disk.find(f.blob, at + 1), std::string::npos) << f.name;
            image.Patch(at + f.patchAt, Bytes(f.patchValue));
        }
    }
    // ntfs-3g reads what it stored, padded, through efs_raw.
    ASSERT_EQ(image.Fill("stat -c '%i %s' e100 > '" + image.box().File("inode") + "'\n" +
                             "cmp e100 '" + image.box().File("e100.raw") + "'\n",
                         &out, "efs_raw"),
              0)
        << out;
    const std::string inode = image.box().ReadFile("inode");
    // Makes sure the image really holds what the test is about: an attribute of type 0x100 for the
    // key blob, and the encrypted flag 0x4000 on the data. Without them the checks below would be
    // run on a plain file.
    bool sawEfs = false;
    bool sawFlag = false;
    for (const auto& a : image.Attributes(std::stoull(inode))) {
        sawEfs = sawEfs || a.type == 0x100;
        sawFlag = sawFlag || (a.type == 0x80 && (a.flags & 0x4000) != 0);
    }
    EXPECT_TRUE(sawEfs);
    EXPECT_TRUE(sawFlag);

    Driver driver(image);
    ASSERT_NE(driver.ntfs, nullptr);
    for (const EncryptedFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<FileSystemDriver::FileObject> file(driver.Root().OpenFile(U(f.name)));
        auto& ntfsFile = dynamic_cast<ntfs::NTFSFile&>(*file);
        // The size is that of the data, without the padding up to the sector.
        EXPECT_EQ(file->GetSize(), f.size);
        std::string buffer(512, 'u');
        uint32_t done = 0;
        // Asked twice: the key is looked for again.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(CodeOf([&] { file->ReadAt(buffer.data(), 0, 10, done); }), f.readCode);
        }
        // A refused read must leave the caller's buffer alone, so the filler is still there.
        EXPECT_EQ(buffer, std::string(512, 'u'));
        ntfs::BaseFileRecord& record = ntfsFile.record();
        ntfs::AttributeHandle data(record.FindAttribute(0x80, 0, {}), true, &record);
        ASSERT_TRUE(static_cast<bool>(data));
        // Rounding the address up skips at most 511 bytes, so 1024 bytes always hold one aligned
        // sector.
        std::vector<uint8_t> padded(512 + 512);
        const auto aligned = reinterpret_cast<uint8_t*>(
            (reinterpret_cast<uintptr_t>(padded.data()) + 511) / 512 * 512);
        // This read needs no key: it gives the stored sector as it is, all 512 bytes even where
        // the data ends after 10 or 100.
        EXPECT_EQ(data->ReadPadded(0, 512, aligned, true), 512u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(aligned), 512),
                  stored[f.name].substr(0, 512));
        if (f.size % 512 != 0 && f.size < 512) {
            // Not cut at the data's end: the count must be whole sectors.
            EXPECT_EQ(CodeOf([&] {
                          (void)data->ReadPadded(0, static_cast<uint32_t>(f.size), aligned, true);
                      }),
                      file_error::read);
        }
        EXPECT_EQ(CodeOf([&] { (void)data->Write(0, 4, "abcd"); }), file_error::not_supported);

        // The raw export: the blob, the stream header, the stored blocks.
        const std::vector<Piece> pieces = BackUp(ntfsFile, 0);
        ASSERT_GE(pieces.size(), 5u);
        // The attributes in the normal backup still say that the file is encrypted.
        EXPECT_NE(Load<uint32_t>(pieces[0].bytes, 0) & 0x4000, 0u);
        for (const StreamRecord& r : NtfsTesting::ParseStreams(pieces)) {
            EXPECT_EQ(r.id, 3u);  // no data records
        }
        std::vector<Piece> raw;
        for (const Piece& p : pieces) {
            if (p.kind == 3) {
                raw.push_back(p);
            }
        }
        ASSERT_GE(raw.size(), 3u);
        const std::string efs = image.box().ReadFile(f.name + ".efs");
        // The expected bytes in front of the blob. Lengths count themselves: the second part is 4
        // + 8 + 12 + 4 + 2 = 30 bytes, and the third has 16 bytes before the blob, hence the
        // blob's size plus 16. With the 20 bytes of the first part this makes 66.
        std::string head = Bytes<uint32_t>(0x100) + std::string("R\0O\0B\0S\0", 8) +
                           std::string(8, '\0') + Bytes<uint32_t>(30) +
                           std::string("N\0T\0F\0S\0", 8) + std::string(12, '\0') +
                           Bytes<uint32_t>(2) + Bytes<uint16_t>(0x1910) +
                           Bytes<uint32_t>(static_cast<uint32_t>(efs.size() + 16)) +
                           std::string("G\0U\0R\0E\0", 8) + std::string(4, '\0');
        // A patched blob differs from the copy taken earlier, so just the 66 bytes before it are
        // compared. The blob's size in them is still right, because a patch replaces four bytes in
        // place.
        if (f.patchAt != ~size_t{0}) {
            EXPECT_EQ(raw[0].bytes.substr(0, 66), head);
        } else {
            EXPECT_EQ(raw[0].bytes, head + efs);
        }
        const std::string name("::$DATA");
        std::string wide;
        for (const char c : name) {
            wide += c;
            wide += '\0';
        }
        // The stream header, 42 bytes in all: 4 + 8 + 12 + 4 and the 14 bytes of "::$DATA" in
        // UTF-16. This is the forced name, where the unnamed stream otherwise has an empty one.
        EXPECT_EQ(raw[1].bytes, Bytes<uint32_t>(42) + std::string("N\0T\0F\0S\0", 8) +
                                    std::string(12, '\0') + Bytes<uint32_t>(14) + wide);
        std::string ciphertext;
        // The first two pieces are the blob and the stream header; from here on each piece is a
        // block with a 512-byte header.
        for (size_t i = 2; i < raw.size(); ++i) {
            const std::string& block = raw[i].bytes;
            ASSERT_GE(block.size(), 512u);
            const uint64_t offset = Load<uint64_t>(block, 16);
            const uint32_t length = static_cast<uint32_t>(block.size() - 512);
            // The header tells the bytes within the file from the bytes stored. The second block
            // of e70k starts at 65536: the fields at 28 and 32 hold 70000 - 65536 = 4464, while
            // the one at 44 holds the 4608 bytes of its nine sectors.
            std::string header =
                Bytes<uint32_t>(static_cast<uint32_t>(block.size())) +
                std::string("G\0U\0R\0E\0", 8) + std::string(4, '\0') + Bytes(offset) +
                Bytes<uint32_t>(512 - 16) +
                Bytes<uint32_t>(
                    static_cast<uint32_t>(std::min<uint64_t>(length, f.size - offset))) +
                Bytes<uint32_t>(
                    static_cast<uint32_t>(std::min<uint64_t>(length, f.size - offset))) +
                Bytes<uint16_t>(0) + std::string("\x0c\x0c\x0c\x01", 4) + Bytes<uint16_t>(1) +
                Bytes<uint32_t>(length);
            // The fields end at 48; the rest of the header is zeros.
            header.resize(512, '\0');
            EXPECT_EQ(block.substr(0, 512), header) << i;
            // The blocks follow each other without a gap, so the offset must equal the bytes
            // gathered so far.
            EXPECT_EQ(offset, ciphertext.size());
            ciphertext += block.substr(512);
        }
        EXPECT_EQ(ciphertext, stored[f.name]);
        if (f.name == "e100") {
            // The layout's first case whole.
            EXPECT_EQ(raw.size(), 3u);
            EXPECT_EQ(raw[2].bytes.size(), 1024u);
            EXPECT_EQ(Load<uint32_t>(raw[2].bytes, 28), 100u);
        }
        if (f.name == "e70k") {
            EXPECT_EQ(raw.size(), 4u);
            EXPECT_EQ(raw[2].bytes.size(), 512u + 65536u);
            EXPECT_EQ(raw[3].bytes.size(), 512u + 4608u);
        }

        // As a plain file: no export, the encrypted bit gone, the data read through the key.
        std::unique_ptr<FileSystemDriver::BackupObject> plain(ntfsFile.CreateBackupObject(2));
        std::vector<Piece> plainPieces;
        EXPECT_EQ(CodeOf([&] { plainPieces = NtfsTesting::RunBackup(*plain); }), f.readCode);
        // The run above ends in an error and leaves no pieces, so a second object is asked for its
        // first chunk alone: the four attribute bytes, which are given out before any data is
        // read.
        std::unique_ptr<FileSystemDriver::BackupObject> again(ntfsFile.CreateBackupObject(2));
        std::vector<uint8_t> room(8);
        (void)again->ReadChunk(room.data());
        EXPECT_EQ(Load<uint32_t>(std::string(room.begin(), room.end()), 0) & 0x4000, 0u);
    }

    // The export cannot be restored.
    std::unique_ptr<FileSystemDriver::FileObject> target(driver.Root().CreateFile(u"back"));
    std::unique_ptr<FileSystemDriver::RestoreObject> restore(target->CreateRestoreObject(0));
    // The chunk is refused when it is written, with an error of its own and not the 0x4000d that
    // stands for a chunk nobody takes.
    EXPECT_EQ(CodeOf([&] { restore->WriteChunk(3, "ROBS", 4); }), file_error::create);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

std::string Wide(const std::string& s) {
    std::string w;
    for (const char c : s) {
        w += c;
        w += '\0';
    }
    return w;
}

// A Windows stream header with its name.
std::string Header(uint32_t id, uint32_t attributes, uint64_t size, const std::string& name = {}) {
    // A fixed part of 20 bytes, then the name. The name length counts bytes, not characters:
    // ":s:$DATA" has 8 characters, so the field says 16 and the header takes 36 bytes.
    return Bytes(id) + Bytes(attributes) + Bytes(size) +
           Bytes<uint32_t>(static_cast<uint32_t>(2 * name.size())) + Wide(name);
}

// The checks share one driver and one open file. The last one changes the file's record in memory,
// so any new check on `plain` belongs before it.
TEST(NtfsBackup, EdgeCasesOfTheBackupSide) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    NtfsImage image(16 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("head -c 200000 /dev/urandom > plain; mkdir d", &out), 0) << out;
    Driver driver(image);
    ASSERT_NE(driver.ntfs, nullptr);
    std::unique_ptr<FileSystemDriver::FileObject> file(driver.Root().OpenFile(u"plain"));
    auto& plain = dynamic_cast<ntfs::NTFSFile&>(*file);

    // Option bit 0: no descriptor record.
    for (const StreamRecord& r : NtfsTesting::ParseStreams(BackUp(plain, 1))) {
        EXPECT_NE(r.id, 3u);
    }
    // The descriptor comes on the second call; the first asks for a buffer of its size.
    {
        std::unique_ptr<FileSystemDriver::BackupObject> object(plain.CreateBackupObject(0));
        std::vector<uint8_t> room(65536);
        EXPECT_EQ(object->ReadChunk(room.data()), 4u);
        EXPECT_EQ(object->ReadChunk(room.data()), 16u);
        EXPECT_EQ(object->stream_kind, 2u);
        // The size is not known yet when the stream kind changes, so a caller has to look at
        // chunk_size again after each call instead of trusting the first value.
        EXPECT_EQ(object->chunk_size, 0u);
        // A return of 0 is not the end of the backup here. The call sets chunk_size to the
        // descriptor plus its 20-byte record header, and the next call delivers both together.
        EXPECT_EQ(object->ReadChunk(room.data()), 0u);
        const std::vector<uint8_t> descriptor = plain.GetSecurityDescriptor();
        EXPECT_EQ(object->chunk_size, descriptor.size() + 20);
        EXPECT_EQ(object->ReadChunk(room.data()), descriptor.size() + 20);
    }
    // A directory's backup is of the directory itself.
    ntfs::NTFSDirectory& d = driver.Directory(u"d");
    std::unique_ptr<FileSystemDriver::IteratorObject> entry(driver.Root().FindEntry(u"plain"));
    // Passing an entry asks the directory for the backup of something inside it, which is refused.
    // The delete matters just if an object were returned after all.
    EXPECT_EQ(CodeOf([&] { delete d.CreateBackupObject(entry.get(), 0); }),
              file_error::not_supported);
    {
        std::unique_ptr<FileSystemDriver::BackupObject> object(d.CreateBackupObject(nullptr, 0));
        const std::vector<StreamRecord> records =
            NtfsTesting::ParseStreams(NtfsTesting::RunBackup(*object));
        // A directory without named streams has nothing but its descriptor to give.
        EXPECT_EQ(Ids(records), (std::vector<uint32_t>{3}));
    }
    // Clusters that end before the data does: the stream's reads give nothing past them, and
    // the backup stops with 0x4000d instead of asking again for ever.
    ntfs::BaseFileRecord& record = plain.record();
    ntfs::AttributeHandle data(record.FindAttribute(0x80, 0, {}), true, &record);
    // The sizes are raised in the loaded record to 400000 while the clusters still cover the
    // 200000 bytes ntfs-3g wrote. The backup reads the same record, so it believes there is more
    // to come.
    uint8_t* header = data->GetRecordHeader();
    ntfs::Put<uint64_t>(header, ntfs::attr::kDataSize, 400000);
    ntfs::Put<uint64_t>(header, ntfs::attr::kInitializedSize, 400000);
    std::unique_ptr<FileSystemDriver::BackupObject> object(plain.CreateBackupObject(0));
    EXPECT_EQ(CodeOf([&] { (void)NtfsTesting::RunBackup(*object); }), file_error::corrupted);
}

struct RestoreCase {
    // Also the name of the file in the image, so it must be unique among the cases and usable
    // unquoted in a shell command.
    const char* name;
    uint32_t flags;
    std::vector<Piece> pieces;
    uint32_t code;        // of the restore
    // Borrowed, so the string behind it has to outlive the list of cases.
    const char* content;  // cat of the file afterwards, when not null
};

TEST(NtfsRestore, EdgeCases) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    // Modification first, as the backup sends them. The creation time is the later of the two, so
    // a swap would show in the checks at the end.
    const std::string times = Bytes<int64_t>(1000000000000) + Bytes<int64_t>(1100000000000);
    // 10000 zeros, 5 letters and 9995 zeros: 20000 bytes, the end that the empty last block of the
    // case names.
    std::string sparse = std::string(10000, '\0') + "hello" + std::string(9995, '\0');
    // A block record of size 13 is the 8-byte offset and the 5 letters of "hello", which arrive in
    // two more pieces. The first bad time overflows 64 bits when multiplied by 10000; the second
    // is one millisecond before 1601. "odd-name" has a name of 3 bytes, which cannot be UTF-16.
    // The two size limits are exceeded by one byte in the header alone, so the refusal must not
    // wait for the data. "times-kept" sends the times before the data, so they have to survive the
    // write that follows.
    const std::vector<RestoreCase> cases = {
        {"unknown-id",
         0,
         {{2, Header(7, 0, 64) + std::string(64, 'o')}, {2, Header(1, 0, 5)}, {2, "hello"}},
         0,
         "hello"},
        {"past-its-stream",
         0,
         {{2, Header(1, 0, 3) + "abc" + Header(4, 0, 2, ":s:$DATA") + "xy"}},
         0,
         "abc"},
        {"empty-named", 0, {{2, Header(4, 0, 0, ":z:$DATA")}}, 0, ""},
        {"sparse",
         0,
         {{2, Header(1, 8, 0)},
          {2, Header(9, 8, 13) + Bytes<uint64_t>(10000)},
          {2, "hel"},
          {2, "lo"},
          {2, Header(9, 8, 8) + Bytes<uint64_t>(20000)}},
         0,
         sparse.c_str()},
        {"plain-channel", 0, {{4, "abc"}, {4, "def"}}, 0, "abcdef"},
        {"time-past-ntfs",
         0,
         {{5, Bytes<int64_t>(7160546593132648791) + Bytes<int64_t>(0)}},
         file_error::corrupted,
         ""},
        {"time-before-1601",
         0,
         {{5, Bytes<int64_t>(0) + Bytes<int64_t>(-11644473600001)}},
         file_error::corrupted,
         ""},
        {"times-kept", 0, {{5, times}, {4, "t"}}, 0, "t"},
        {"times-skipped", 2, {{5, times}, {2, Header(1, 0, 1)}, {2, "t"}}, 0, "t"},
        {"no-second-colon", 0, {{2, Header(4, 0, 1, ":x") + "q"}}, file_error::corrupted, ""},
        {"no-leading-colon", 0, {{2, Header(4, 0, 1, "x:$DATA") + "q"}}, file_error::corrupted, ""},
        {"not-data", 0, {{2, Header(4, 0, 1, ":x:$DATX") + "q"}}, file_error::corrupted, ""},
        {"odd-name",
         0,
         {{2, Bytes<uint32_t>(4) + Bytes<uint32_t>(0) + Bytes<uint64_t>(0) + Bytes<uint32_t>(3) +
                  "abc"}},
         file_error::corrupted,
         ""},
        {"descriptor-over-256k",
         0,
         {{2, Header(3, 2, 256 * 1024 + 1) + "x"}},
         file_error::corrupted,
         ""},
        {"reparse-over-16k",
         0,
         {{2, Header(8, 0, 16 * 1024 + 1) + "x"}},
         file_error::corrupted,
         ""},
        {"second-attributes",
         0,
         {{1, Bytes<uint32_t>(0x20)}, {1, Bytes<uint32_t>(0x20)}},
         file_error::corrupted,
         ""},
        {"unknown-channel", 0, {{6, "x"}}, file_error::corrupted, ""},
        {"raw-export", 0, {{3, "ROBS"}}, file_error::create, ""},
    };
    NtfsImage image(16 << 20, "");
    std::string dump;
    {
        Driver driver(image);
        ASSERT_NE(driver.ntfs, nullptr);
        std::mt19937 cut(7);
        // Each case runs twice, on the pieces as listed and on the same pieces cut at random, with
        // a new file and a new restore object each time so that nothing carries over.
        for (const RestoreCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<FileSystemDriver::FileObject> file(driver.Root().CreateFile(U(c.name)));
            std::unique_ptr<FileSystemDriver::RestoreObject> object(
                file->CreateRestoreObject(c.flags));
            EXPECT_EQ(CodeOf([&] { NtfsTesting::RunRestore(*object, c.pieces, nullptr); }), c.code);
            // The content is compared after successful restores only. The commands are merely
            // collected here and run once the driver has let go of the image.
            if (c.content != nullptr && c.code == 0) {
                dump += "cmp " + std::string(c.name) + " '" +
                        image.box().File(std::string(c.name) + ".want") + "'\n";
                // A C string ends at its first zero byte, so through `content` the sparse case
                // would look empty; its std::string is written instead.
                image.box().WriteFile(std::string(c.name) + ".want",
                                      c.name == std::string("sparse") ? sparse : c.content);
            }
            // Cut at random places, into a second file: the same outcome.
            const std::string again = std::string(c.name) + "-cut";
            std::unique_ptr<FileSystemDriver::FileObject> cutFile(
                driver.Root().CreateFile(U(again)));
            std::unique_ptr<FileSystemDriver::RestoreObject> cutObject(
                cutFile->CreateRestoreObject(c.flags));
            const uint32_t code =
                CodeOf([&] { NtfsTesting::RunRestore(*cutObject, c.pieces, &cut); });
            // A damaged header is found once its bytes are all there, whatever the cuts.
            EXPECT_EQ(code, c.code);
            // The first file is already compared with the wanted content, so it is enough that the
            // second equals it.
            if (c.code == 0) {
                dump += "cmp " + again + " " + c.name + "\n";
            }
        }
    }
    // The second record began in the same piece right after "abc", so its bytes must have gone to
    // the stream and not to the end of the file.
    dump += "cat past-its-stream:s > '" + image.box().File("s") + "'\n";
    // An empty stream has to exist and have no bytes; a missing one would read as empty too, hence
    // both tests.
    dump += "test -e empty-named:z && test ! -s empty-named:z\n";
    dump += "getfattr --only-values -n system.ntfs_times times-kept > '" +
            image.box().File("kept") + "'\n";
    dump += "getfattr --only-values -n system.ntfs_times times-skipped > '" +
            image.box().File("skipped") + "'\n";
    std::string out;
    ASSERT_EQ(image.Fill(dump, &out, "streams_interface=windows"), 0) << out;
    EXPECT_EQ(image.box().ReadFile("s"), "xy");
    const std::string kept = image.box().ReadFile("kept");
    const std::string skipped = image.box().ReadFile("skipped");
    ASSERT_EQ(kept.size(), 32u);
    ASSERT_EQ(skipped.size(), 32u);
    // Back from milliseconds since 1970 to 100 ns since 1601. Creation is at 0 and modification at
    // 8, the reverse of the order in the backup.
    EXPECT_EQ(Load<uint64_t>(kept, 0), 1100000000000ull * 10000 + 116444736000000000ull);
    EXPECT_EQ(Load<uint64_t>(kept, 8), 1000000000000ull * 10000 + 116444736000000000ull);
    // Skipped: the data write stamped the current time, later than the backup's.
    EXPECT_GT(Load<uint64_t>(skipped, 8), 1000000000000ull * 10000 + 116444736000000000ull);
    // The creation time is that of the new file, not the one the skipped chunk carried.
    EXPECT_NE(Load<uint64_t>(skipped, 0), 1100000000000ull * 10000 + 116444736000000000ull);
    NtfsTesting::ExpectConsistent(image);
}

// ntfs-3g first makes a symbolic link, then a mount point is restored onto the same file. Both
// places that record a reparse point must follow: the file's attribute and the volume's index.
TEST(NtfsRestore, AReparsePointRestoredOverAnotherReplacesIt) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("setfattr");
    NtfsImage image(16 << 20, "");
    std::string out;
    ASSERT_EQ(
        image.Fill("printf x > tgt; touch link; stat -c %i link > '" + image.box().File("inode") +
                       "'; setfattr -h -n system.ntfs_reparse_data -v 0x" + Hex(SymlinkReparse()) +
                       " link",
                   &out),
        0)
        << out;
    const uint64_t number = std::stoull(image.box().ReadFile("inode"));
    // A mount point to "\??\C:\x" in place of the link.
    std::string target = Wide("\\??\\C:\\x");
    // A mount point has the four name fields of a symbolic link but no flags. The target takes 16
    // bytes and a 2-byte terminator, so the empty printed name starts at 18. The body is 8 + 16 +
    // 2 + 2 = 28 bytes.
    std::string body = Bytes<uint16_t>(0) + Bytes<uint16_t>(static_cast<uint16_t>(target.size())) +
                       Bytes<uint16_t>(static_cast<uint16_t>(target.size() + 2)) +
                       Bytes<uint16_t>(0) + target + std::string(2, '\0') + std::string(2, '\0');
    const std::string mount = Bytes<uint32_t>(0xA0000003) +
                              Bytes<uint16_t>(static_cast<uint16_t>(body.size())) +
                              Bytes<uint16_t>(0) + body;
    {
        Driver driver(image);
        ASSERT_NE(driver.ntfs, nullptr);
        std::unique_ptr<FileSystemDriver::FileObject> file(driver.Root().OpenFile(u"link"));
        std::unique_ptr<FileSystemDriver::RestoreObject> object(file->CreateRestoreObject(0));
        std::mt19937 cut(3);
        // Header and data come as one piece and are cut at random, so the handler has to gather
        // the whole value before it can replace the old one.
        NtfsTesting::RunRestore(*object, {{2, Header(8, 0, mount.size()) + mount}}, &cut);
    }
    // Counts the attributes of type 0xC0: two would mean that the new reparse point was added
    // beside the old one, none that it was lost.
    int reparse = 0;
    for (const auto& a : image.Attributes(number)) {
        reparse += a.type == 0xC0 ? 1 : 0;
    }
    EXPECT_EQ(reparse, 1);
    ASSERT_EQ(image.Fill("getfattr -h --only-values -n system.ntfs_reparse_data link > '" +
                             image.box().File("data") + "'",
                         &out),
              0)
        << out;
    EXPECT_EQ(image.box().ReadFile("data"), mount);
    ASSERT_EQ(
        TestSupport::Shell("ntfsinfo -F '/$Extend/$Reparse' -v '" + image.path() + "' 2>&1", &out),
        0);
    EXPECT_NE(out.find("0xa0000003"), std::string::npos) << out;
    // The old tag must be gone from the index as well, or the index would still name a link that
    // no longer exists.
    EXPECT_EQ(out.find("0xa000000c"), std::string::npos) << out;
    NtfsTesting::ExpectConsistent(image);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A sparse encrypted stream (ntfs-3g through efs_raw: 1 MiB with three stored clusters at
// 400 KiB; 16-cluster units): hole blocks carry only their header with every block size 0,
// the stored clusters go out as they are, decrypted reads are refused.
TEST(NtfsEncrypted, ASparseStreamExportsHoleBlocks) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("setfattr");
    NtfsImage image(16 << 20, "");
    // Exactly three clusters of 4096 bytes.
    const std::string stored = Random(12288, 77);
    image.box().WriteFile("clusters", stored);
    const std::string blob = KeyBlob(1, 0, 0x31);
    std::string out;
    // The size is 1 MiB plus 2: the last two bytes are the padding count that efs_raw expects,
    // here zero because 1 MiB is a whole number of sectors. They do not count as data, so the size
    // checked below is 1048576.
    ASSERT_EQ(image.Fill("truncate -s 1048578 sp\n"
                         "dd if='" +
                             image.box().File("clusters") +
                             "' of=sp bs=4096 seek=100 conv=notrunc 2>/dev/null\n"
                             "setfattr -n user.ntfs.efsinfo -v 0x" +
                             Hex(blob) + " sp\n",
                         &out, "efs_raw"),
              0)
        << out;
    Driver driver(image);
    ASSERT_NE(driver.ntfs, nullptr);
    std::unique_ptr<FileSystemDriver::FileObject> file(driver.Root().OpenFile(u"sp"));
    ASSERT_EQ(file->GetSize(), 1048576u);
    uint32_t done = 0;
    std::string buffer(4096, '\0');
    EXPECT_EQ(CodeOf([&] { file->ReadAt(buffer.data(), 409600, 4096, done); }),
              file_error::access_denied);
    std::vector<Piece> raw;
    for (const Piece& p : BackUp(dynamic_cast<ntfs::NTFSFile&>(*file), 0)) {
        if (p.kind == 3) {
            raw.push_back(p);
        }
    }
    ASSERT_GE(raw.size(), 3u);
    // Zeros to begin with; the hole blocks add nothing, so whatever they cover stays zero.
    std::string content(1048576, '\0');
    uint64_t expected = 0;
    int holes = 0;
    for (size_t i = 2; i < raw.size(); ++i) {
        const std::string& block = raw[i].bytes;
        ASSERT_GE(block.size(), 512u);
        const uint64_t offset = Load<uint64_t>(block, 16);
        // Hole blocks take part in the sequence too, so the stream is described from start to end
        // without a gap.
        EXPECT_EQ(offset, expected);
        const uint32_t length = Load<uint32_t>(block, 28);  // within the file
        const uint16_t count = Load<uint16_t>(block, 42);
        EXPECT_EQ(block[38], 16);  // 64 KiB units
        EXPECT_EQ(block[40], 12);  // 4 KiB clusters
        // The list of sizes starts at 44 and must fit in the 512-byte header, which leaves room
        // for (512 - 44) / 4 = 117 of them.
        EXPECT_LE(44u + 4u * count, 512u);
        uint64_t listed = 0;
        for (uint16_t k = 0; k < count; ++k) {
            listed += Load<uint32_t>(block, 44 + 4 * k);
        }
        // A block that is nothing but its header is a hole: its sizes must add up to 0, and its
        // length within the file still moves the offset on. Any other block must list exactly the
        // bytes that follow its header.
        if (block.size() == 512) {
            ++holes;
            EXPECT_EQ(Load<uint32_t>(block, 0), 512u);
            EXPECT_EQ(listed, 0u);
        } else {
            EXPECT_EQ(listed, block.size() - 512);
            content.replace(offset, block.size() - 512, block.substr(512));
        }
        expected = offset + length;
    }
    EXPECT_EQ(expected, 1048576u);
    // The file has 16 units of 64 KiB, and the stored clusters, 409600 to 421888, lie within the
    // one that starts at 393216. The rest is hole, and it must be split over a good number of
    // blocks, not one large one.
    EXPECT_GT(holes, 8);
    EXPECT_EQ(content.substr(409600, 12288), stored);
    // The stored clusters end at 409600 + 12288 = 421888, and all around them reads as zeros.
    EXPECT_EQ(content, std::string(409600, '\0') + stored + std::string(1048576 - 421888, '\0'));
}

}  // namespace CORVALEN_UNIT
}  // namespace
