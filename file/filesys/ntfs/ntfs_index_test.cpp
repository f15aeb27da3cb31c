// The index B+tree over directories made by ntfs-3g: walks and lookups against the ntfs-3g
// mount's listing, thousands of insertions and removals read back by ntfs-3g, and damaged
// blocks refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/text/utf.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_index.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

// Offset of the namespace byte within a file-name value: it lies between the name's length at 64
// and its first character at 66. The tests compare it with 2 (a DOS-only name) and 1 (a Win32
// name).
constexpr uint32_t kNamespace = 65;

// The tree keeps references to the driver and the record, and its key one to the driver's upcase
// table, so both must outlive the returned tree. Callers declare the tree last, which destroys it
// first.
std::unique_ptr<ntfs::IndexTree> OpenDirectory(ntfs::NTFSDriver& driver,
                                               ntfs::BaseFileRecord& record) {
    return std::make_unique<ntfs::IndexTree>(
        driver, record, u"$I30", std::make_unique<ntfs::FileNameKey>(driver.GetUpcaseTable()));
}

// Find and its relatives take a bare pointer and a length, so callers hold the returned vector in
// a variable for as long as the search runs.
std::vector<uint8_t> NameKey(const UString& name) {
    return ntfs::FileNameKey::SearchKey(name);
}

UString Utf16(const std::string& text) {
    UString out;
    // A failed conversion marks the test as failed but does not end it; the caller goes on with
    // whatever was converted.
    EXPECT_TRUE(utf8_to_utf16(out, text.data(), text.size()));
    return out;
}
std::string Utf8(const UString& text) {
    std::string out;
    utf16_to_utf8(out, text);
    return out;
}

// Steps over the entry's 16-byte head to the key. The key length goes along so that NameOf can
// refuse a value too short for its name.
UString EntryName(const uint8_t* entry) {
    return ntfs::FileNameKey::NameOf(entry + ntfs::indexentry::kKey,
                                     ntfs::IndexEntry::KeyLength(entry));
}

// A copy of what a walk saw. Iterator entries are pointers into the nodes, so this is what can
// still be sorted and compared once the iterator has moved on.
struct Listed {
    std::string name;
    uint64_t record;
    uint64_t vcn;  // of the node holding the entry
};

// Every entry in tree order, the DOS-only names left out (as ntfs-3g's listing does).
std::vector<Listed> Walk(ntfs::IndexTree& tree) {
    std::vector<Listed> out;
    // A new iterator has no position yet; its first Advance goes to the smallest entry, so the
    // loop needs no separate start and an empty tree gives an empty list.
    ntfs::IndexTree::Iterator it(tree);
    while (it.Advance()) {
        if (it.entry()[ntfs::indexentry::kKey + kNamespace] == 2) {
            continue;
        }
        // In a directory index the first 8 bytes of an entry are the file reference; number() is
        // its record number without the sequence number.
        out.push_back({Utf8(EntryName(it.entry())), ntfs::MftReference::Load(it.entry()).number(),
                       it.position().vcn});
    }
    return out;
}

// The names of a walk as ntfs-3g's readdir gives them: the root's entries, then each block's
// in VCN order. Also checks that the walk itself is in key order.
std::vector<std::string> NodeOrder(const ntfs::UpcaseTable& upcase, std::vector<Listed> walked) {
    // Starts at 1 because each name is compared with the one before it; a list of one or none has
    // no pair to check. The comparison folds case, so "abc" next to "ABC" gives 0, which is why
    // equality is let through.
    for (size_t i = 1; i < walked.size(); ++i) {
        EXPECT_LE(
            ntfs::CompareNames(upcase, Utf16(walked[i - 1].name), Utf16(walked[i].name), false), 0)
            << walked[i - 1].name << " before " << walked[i].name;
    }
    // The root's VCN plus 1 wraps to 0 and so sorts before block 0, which becomes 1. The sort must
    // be stable: entries of one node compare equal here and have to keep their key order.
    std::stable_sort(walked.begin(), walked.end(),
                     [](const Listed& a, const Listed& b) { return a.vcn + 1 < b.vcn + 1; });
    std::vector<std::string> names;
    for (const Listed& l : walked) {
        names.push_back(l.name);
    }
    return names;
}

// Splits a listing into its lines and drops "." and "..", which ls -a prints but which have no
// entries in the index.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line != "." && line != "..") {
            out.push_back(line);
        }
    }
    return out;
}

// Gives each test a new image of 48 MiB (48 << 20 bytes), so changes and damage made by one test
// can't reach another. The tools are checked for before the image is made.
class NtfsIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(48 << 20, "");
    }

    // The ntfs-3g listing of a directory of the image, in its order.
    std::vector<std::string> Ls(const std::string& dir) {
        std::string out;
        // With -f, ls does not sort but prints the names in the order readdir gives them, which is
        // the order NodeOrder rebuilds. The directory is put between single quotes, so its name
        // must not hold one.
        EXPECT_EQ(image->Fill("ls -f -a '" + dir + "'", &out), 0) << out;
        return Lines(out);
    }

    // The record number of a path below the root, found through the trees.
    uint64_t Lookup(ntfs::NTFSDriver& driver, const std::vector<std::string>& path) {
        // Starts at the root directory and opens one index per path part; the record found for a
        // part is the directory searched for the next. An empty path gives the root record itself.
        uint64_t number = ntfs::kRootRecord;
        for (const std::string& part : path) {
            ntfs::FileRecordHandle record = driver.OpenFileRecord(number);
            auto tree = OpenDirectory(driver, *record.get());
            const std::vector<uint8_t> key = NameKey(Utf16(part));
            auto found = tree->Find(key.data(), static_cast<uint32_t>(key.size()));
            if (found == nullptr) {
                // Fatal assertions work only in functions that return void, so the failure is
                // recorded and 0 returned. Record 0 is the MFT itself and can't be the answer to a
                // lookup.
                ADD_FAILURE() << part << " not found";
                return 0;
            }
            // The entry points into a node owned by the tree, so the number is taken out before
            // the tree goes at the end of the round.
            number = ntfs::MftReference::Load(found->entry()).number();
        }
        return number;
    }

    std::unique_ptr<NtfsImage> image;
};

// Compares walks and lookups with ntfs-3g on three directories: "wide" needs many blocks, "mixed"
// has names that test case folding, characters beyond ASCII, a hard link and a short name, and
// "deep" makes Lookup pass through many directories.
TEST_F(NtfsIndexTest, WalksAndLookupsAgreeWithNtfs3g) {
    std::string out;
    // The doubled backslashes leave octal escapes for the shell's printf, which turns them into
    // UTF-8 bytes. The last command prints the lowest inode number in "wide" with its name; that
    // output stays in out and is checked near the end of the test.
    ASSERT_EQ(
        image->Fill("mkdir wide deep mixed\n"
                    "for i in $(seq 1 700); do : > wide/entry_with_a_longer_name_$i; done\n"
                    "mkdir -p deep/a/b/c/d/e/f/g/h && : > deep/a/b/c/d/e/f/g/h/leaf\n"
                    "cd mixed && touch abc ABC Abd abe B b_ \\\n"
                    "  \"$(printf '\\303\\251t\\303\\251')\" \"$(printf '\\316\\251mega')\" \\\n"
                    "  \"$(printf '\\346\\227\\245\\346\\234\\254')\" "
                    "\"$(printf 'stra\\303\\237e')\" \"$(printf '\\303\\211TA')\"\n"
                    "ln Abd hardlink && touch 'Long File Name.txt'\n"
                    "setfattr -n system.ntfs_dos_name -v 'LONGFI~1.TXT' 'Long File Name.txt'\n"
                    "ls -i ../wide | sort -n | head -1\n",
                    &out),
        0)
        << out;
    // The listings are taken before the device is opened, so ntfs-3g has finished with the image
    // when the driver mounts it.
    const std::vector<std::string> wide = Ls("wide");
    const std::vector<std::string> mixed = Ls("mixed");
    const std::vector<std::string> leafDir = Ls("deep/a/b/c/d/e/f/g/h");
    ASSERT_EQ(wide.size(), 700u);

    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);

    // The listing is a pointer to one of the vectors above, which live until the test ends. The
    // last path part also labels failures.
    struct Case {
        std::vector<std::string> path;
        const std::vector<std::string>* listing;
    };
    const Case cases[] = {{{"wide"}, &wide},
                          {{"mixed"}, &mixed},
                          {{"deep", "a", "b", "c", "d", "e", "f", "g", "h"}, &leafDir}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        const uint64_t number = Lookup(*driver, c.path);
        ASSERT_NE(number, 0u);
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        auto tree = OpenDirectory(*driver, *record.get());
        const std::vector<Listed> walked = Walk(*tree);
        EXPECT_EQ(NodeOrder(driver->GetUpcaseTable(), walked), *c.listing);
        // Every name is found again, also spelled in other case, on the entry of its record.
        for (const Listed& l : walked) {
            const std::vector<uint8_t> key = NameKey(Utf16(l.name));
            auto found = tree->Find(key.data(), static_cast<uint32_t>(key.size()));
            ASSERT_NE(found, nullptr) << l.name;
            // Only equality under folding is asked for: "abc" and "ABC" have the same key to this
            // index, so a search for one may stop on the other.
            EXPECT_EQ(ntfs::CompareNames(driver->GetUpcaseTable(), EntryName(found->entry()),
                                         Utf16(l.name), false),
                      0);
            std::string upper = l.name;
            // Raises ASCII letters only, 'a' (97) to 'A' (65). Bytes of multi-byte UTF-8
            // characters lie outside 'a' to 'z' and stay as they are, so the text remains valid.
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; });
            const std::vector<uint8_t> folded = NameKey(Utf16(upper));
            EXPECT_NE(tree->Find(folded.data(), static_cast<uint32_t>(folded.size())), nullptr);
        }
        if (c.path.back() == "mixed") {
            // The hard link names the record of "Abd"; the short name is an entry of its own
            // (DOS namespace, which listings leave out) on the long name's record.
            auto byName = [&](const std::string& name) {
                const std::vector<uint8_t> key = NameKey(Utf16(name));
                auto it = tree->Find(key.data(), static_cast<uint32_t>(key.size()));
                EXPECT_NE(it, nullptr) << name;
                return it;
            };
            // All four iterators stand in the same tree at once. That works because nothing
            // changes the tree while they are in use; an insertion or removal would make their
            // entry pointers stale.
            auto target = byName("Abd"), link = byName("hardlink");
            auto longName = byName("Long File Name.txt"), shortName = byName("LONGFI~1.TXT");
            ASSERT_TRUE(target && link && longName && shortName);
            // Compares whole references, sequence number included, not just record numbers.
            EXPECT_EQ(ntfs::MftReference::Load(link->entry()),
                      ntfs::MftReference::Load(target->entry()));
            EXPECT_EQ(ntfs::MftReference::Load(shortName->entry()),
                      ntfs::MftReference::Load(longName->entry()));
            EXPECT_EQ(shortName->entry()[ntfs::indexentry::kKey + kNamespace], 2);
            EXPECT_EQ(longName->entry()[ntfs::indexentry::kKey + kNamespace], 1);
            EXPECT_EQ(std::count(c.listing->begin(), c.listing->end(), "LONGFI~1.TXT"), 0);
        }
        // A key that isn't there makes Find return null rather than raise an error.
        const std::vector<uint8_t> missing = NameKey(u"no such name");
        EXPECT_EQ(tree->Find(missing.data(), static_cast<uint32_t>(missing.size())), nullptr);
    }

    // The wide directory spans many blocks; each is read once however often it is searched.
    const uint64_t wideNumber = Lookup(*driver, {"wide"});
    ntfs::FileRecordHandle record = driver->OpenFileRecord(wideNumber);
    auto tree = OpenDirectory(*driver, *record.get());
    (void)Walk(*tree);
    // A name here has 26 to 28 characters, which makes an entry of 136 or 144 bytes. A 4096-byte
    // block holds at most 29 of those, so 700 entries need well over 10 blocks.
    EXPECT_GT(tree->cached_blocks(), 10u);
    const size_t cached = tree->cached_blocks();
    (void)Walk(*tree);
    EXPECT_EQ(tree->cached_blocks(), cached);
    // Records of the listing: ntfs-3g's inode numbers are the record numbers.
    std::istringstream in(out);
    uint64_t firstInode = 0;
    std::string firstName;
    in >> firstInode >> firstName;
    const std::vector<uint8_t> key = NameKey(Utf16(firstName));
    auto found = tree->Find(key.data(), static_cast<uint32_t>(key.size()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ntfs::MftReference::Load(found->entry()).number(), firstInode);

    // FindAtLeast stops on the first name not below the key; FindLast on the node's last.
    const std::vector<uint8_t> prefix = NameKey(u"ENTRY_WITH_A_LONGER_NAME_5");
    auto atLeast = tree->FindAtLeast(prefix.data(), static_cast<uint32_t>(prefix.size()));
    if (atLeast != nullptr) {
        // The key is the name of entry 5 in capitals, so the comparison has to fold case, and 0 is
        // a good answer as well as 1.
        EXPECT_GE(ntfs::CompareNames(driver->GetUpcaseTable(), EntryName(atLeast->entry()),
                                     u"ENTRY_WITH_A_LONGER_NAME_5", false),
                  0);
    }
    auto last = tree->FindLast(prefix.data(), static_cast<uint32_t>(prefix.size()));
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(ntfs::IndexEntry::IsEnd(last->entry()));
    // Entries of a node follow each other without gaps, so adding an entry's length reaches the
    // next one. Here that must be the end entry, which proves that the entry found is the last
    // real one of its node.
    EXPECT_TRUE(ntfs::IndexEntry::IsEnd(last->entry() + ntfs::IndexEntry::Length(last->entry())));
}

// Builds a large directory by bare index insertions, empties its lower half again and compares the
// result first with a sorted list and then, after unmounting, with ntfs-3g's own listing.
TEST_F(NtfsIndexTest, TwoThousandInsertsThenAThousandRemovesAsNtfs3gListsThem) {
    std::string out;
    ASSERT_EQ(image->Fill("mkdir big && : > big/seed", &out), 0) << out;
    std::vector<std::string> expected{"seed"};
    uint64_t blocksAfterInserts = 0;
    // Filled inside the scope but compared after it: device, driver, record and tree must be gone
    // before ntfs-3g reads the image.
    std::vector<std::string> inNodeOrder;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        const uint64_t number = Lookup(*driver, {"big"});
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        auto tree = OpenDirectory(*driver, *record.get());
        const std::vector<uint8_t> seedKey = NameKey(u"seed");
        auto seed = tree->Find(seedKey.data(), static_cast<uint32_t>(seedKey.size()));
        ASSERT_NE(seed, nullptr);
        const uint8_t* s = seed->entry();
        // Copies the 66 bytes of the file-name value that come before the name. The seed entry
        // serves as a template, and s points into a node, so its bytes and its reference must be
        // copied before insertions move things.
        const std::vector<uint8_t> value(s + ntfs::indexentry::kKey,
                                         s + ntfs::indexentry::kKey + 66);
        const ntfs::MftReference reference = ntfs::MftReference::Load(s);
        // The iterator's pointers would be stale after the first insertion, so it is given up
        // here.
        seed.reset();

        // Builds a complete leaf entry for a name, with the seed's reference and fixed fields. The
        // length is rounded up to a multiple of 8: "n0000_x" has 7 characters, so 16 + 66 + 14 =
        // 96, and "n0007_long_tail" has 15, so 16 + 66 + 30 = 112; a 4-character name would go
        // from 90 to 96.
        auto entryFor = [&](const std::string& name) {
            const UString units = Utf16(name);
            const uint32_t keyLength = 66 + 2 * static_cast<uint32_t>(units.size());
            const uint32_t length = (16 + keyLength + 7) & ~7u;
            std::vector<uint8_t> e(length, 0);
            reference.Store(e.data());
            ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kLength, static_cast<uint16_t>(length));
            ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kKeyLength,
                                static_cast<uint16_t>(keyLength));
            std::memcpy(e.data() + 16, value.data(), 66);
            // The length is counted in UTF-16 units and has one byte, so a name can have at most
            // 255 of them.
            e[16 + 64] = static_cast<uint8_t>(units.size());
            std::memcpy(e.data() + 16 + 66, units.data(), 2 * units.size());
            return e;
        };
        auto nameOf = [](uint32_t i) {
            char buffer[32];
            // The zero padding makes name order the same as number order. The two endings mix
            // entries of 96 and 112 bytes, so nodes fill and split at uneven places.
            std::snprintf(buffer, sizeof buffer, "n%04u_%s", i, i % 3 == 0 ? "x" : "long_tail");
            return std::string(buffer);
        };
        // A fixed shuffle of 0..1999.
        std::vector<uint32_t> order(2000);
        for (uint32_t i = 0; i < 2000; ++i) {
            // 1237 shares no factor with 2000, so each number from 0 to 1999 comes up exactly
            // once: 0, 1237, 474, 1711 and so on. The largest product, 1999 * 1237, fits in 32
            // bits.
            order[i] = (i * 1237) % 2000;
        }
        for (uint32_t i : order) {
            const std::vector<uint8_t> e = entryFor(nameOf(i));
            auto at = tree->Insert(e.data());
            ASSERT_NE(at, nullptr);
            // The new entry may have ended up in another node through a split; the returned
            // iterator must stand on it all the same.
            ASSERT_EQ(Utf8(EntryName(at->entry())), nameOf(i));
        }
        // The same key again is refused.
        const std::vector<uint8_t> again = entryFor(nameOf(7));
        EXPECT_EQ(CodeOf([&] { (void)tree->Insert(again.data()); }), 0x40013u);
        // The 2000 new names and the seed; the refused duplicate must not have left an entry
        // behind.
        ASSERT_EQ(Walk(*tree).size(), 2001u);
        // The walk just above loaded the whole tree, so the cache size is the number of its
        // blocks. The entries take 667 * 96 + 1333 * 112 = 213328 bytes, which is over 50 blocks
        // of 4096.
        blocksAfterInserts = tree->cached_blocks();
        EXPECT_GT(blocksAfterInserts, 20u);

        for (uint32_t k = 0; k < 2000; ++k) {
            const uint32_t i = order[k];
            const std::string name = nameOf(i);
            // Removes n0000 to n0999 in shuffled order. They are neighbours in key order, so whole
            // blocks run empty and have to be freed, while the names from n1000 on and the seed
            // stay.
            if (i < 1000) {
                const std::vector<uint8_t> key = NameKey(Utf16(name));
                auto it = tree->Find(key.data(), static_cast<uint32_t>(key.size()));
                ASSERT_NE(it, nullptr) << name;
                // Remove takes the iterator over, and its positions would be stale anyway, so the
                // check that follows searches from the root again.
                tree->Remove(std::move(it));
                ASSERT_EQ(tree->Find(key.data(), static_cast<uint32_t>(key.size())), nullptr);
            }
        }
        for (uint32_t i = 1000; i < 2000; ++i) {
            expected.push_back(nameOf(i));
        }
        // Sorts as the index does, by names in capitals; for these ASCII names a byte comparison
        // gives the same order. The strings are taken by value because they are changed before
        // they are compared.
        std::sort(expected.begin(), expected.end(), [](std::string a, std::string b) {
            for (std::string* t : {&a, &b}) {
                std::transform(t->begin(), t->end(), t->begin(), ::toupper);
            }
            return a < b;
        });
        const std::vector<Listed> walked = Walk(*tree);
        std::vector<std::string> names;
        for (const Listed& l : walked) {
            names.push_back(l.name);
        }
        EXPECT_EQ(names, expected);
        EXPECT_LT(tree->cached_blocks(), blocksAfterInserts / 2 + 2);
        inNodeOrder = NodeOrder(driver->GetUpcaseTable(), walked);
    }
    EXPECT_EQ(Ls("big"), inNodeOrder);
    NtfsTesting::ExpectConsistent(*image);
}

// Damages one field at a time in the first index block on the raw image and expects the walk to
// stop with 0x4000d, then does the same with the name of the block bitmap.
TEST_F(NtfsIndexTest, DamagedBlocksAreRefused) {
    std::string out;
    ASSERT_EQ(image->Fill("mkdir wide\n"
                          "for i in $(seq 1 200); do : > wide/name_$i; done\n"
                          "stat -c %i wide",
                          &out),
              0)
        << out;
    const uint64_t number = std::stoull(out);
    std::string allocation;
    ASSERT_TRUE(image->Cat(number, ntfs::kIndexAllocation, "$I30", allocation));
    const std::string disk = image->Bytes();
    // Finds the block on the disk by its own contents. Only 510 bytes are compared because the
    // last two of each 512-byte stride hold the update sequence number on disk and may differ from
    // the data read through the attribute.
    const size_t at = disk.find(allocation.substr(0, 510));
    ASSERT_NE(at, std::string::npos);
    const uint32_t first = ntfs::Get<uint32_t>(reinterpret_cast<const uint8_t*>(allocation.data()),
                                               ntfs::indexblock::kHeader);
    // The first entry's offset counts from the index header, not from the start of the block, so
    // both are added.
    const size_t entry = at + ntfs::indexblock::kHeader + first;

    struct Damage {
        const char* what;
        size_t offset;
        std::string bytes;
    };
    // The values are little-endian. The header size becomes 0xFFF0 (65520) in a block of 4096
    // bytes, and the entry length 0x7FF8 (32760), still a multiple of 8, so only its size is
    // wrong. The key length becomes 0x0FF0 (4080) in an entry of about 100 bytes. Strings that
    // hold zero bytes need their length given.
    const Damage damages[] = {
        {"magic", at, "XXXX"},
        {"header past the block", at + ntfs::indexblock::kHeader + 8,
         std::string("\xF0\xFF\0\0", 4)},
        {"entry length 0", entry + 8, std::string("\0\0", 2)},
        {"entry length past the node", entry + 8, std::string("\xF8\x7F", 2)},
        {"key length past the entry", entry + 10, std::string("\xF0\x0F", 2)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        image->Patch(d.offset, d.bytes);
        {
            // Mounts anew for each case, because a tree keeps the blocks it has read and would not
            // see the patch.
            auto device = image->OpenDevice();
            auto driver = NtfsImage::Mount(*device);
            ASSERT_NE(driver, nullptr);
            ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
            auto tree = OpenDirectory(*driver, *record.get());
            EXPECT_EQ(CodeOf([&] { (void)Walk(*tree); }), 0x4000du);
        }
        // Puts the saved bytes back, so the next case meets only its own damage.
        image->Patch(d.offset, disk.substr(d.offset, d.bytes.size()));
    }
    EXPECT_EQ(image->Bytes(), disk);

    // The block bitmap renamed away: $INDEX_ALLOCATION without its $BITMAP is refused at the
    // first block, the root alone still opens.
    uint64_t nameAt = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        ntfs::AttributeHandle bitmap(record->FindAttribute(ntfs::kBitmap, 0, u"$I30"), true,
                                     record.get());
        ASSERT_TRUE(bitmap);
        const uint8_t* header = bitmap->GetRecordHeader();
        // The name's place in the record: the attribute header's distance from the start of the
        // record, plus the name offset that counts from that header.
        const uint64_t inRecord = static_cast<uint64_t>(header - record->GetRecordData()) +
                                  ntfs::Get<uint16_t>(header, ntfs::attr::kNameOffset);
        // Bytes 510 and 511 are swapped for the update sequence number on disk. A name lying
        // across them would not be found there as plain text, and patching it would break the
        // record's check instead of renaming the attribute.
        ASSERT_TRUE(inRecord + 8 <= 510 || inRecord >= 512);  // clear of the stride's end
        // Start of the MFT, plus the record's place in it, plus the name's place in the record.
        // This holds only while the MFT is in one piece up to this record; the comparison that
        // follows confirms that the name is really there.
        nameAt = driver->mft_cluster() * driver->bytes_per_cluster() +
                 number * driver->bytes_per_record() + inRecord;
    }
    // "$I30" in UTF-16, 8 bytes. The zero before a digit is written with three octal digits, or
    // the digit would be read as part of the escape.
    ASSERT_EQ(disk.substr(nameAt, 8), std::string("$\0I\0003\0000\0", 8));
    // The new name is "$I3X". It has the same length, so nothing else in the record moves.
    image->Patch(nameAt, std::string("$\0I\0003\0X\0", 8));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        auto tree = OpenDirectory(*driver, *record.get());
        EXPECT_EQ(CodeOf([&] { (void)Walk(*tree); }), 0x4000du);
        EXPECT_EQ(CodeOf([&] { (void)tree->OpenAllocation(false); }), 0x4000du);
    }
}

// A view-index entry: a key of 32-bit words and `data` bytes of data after it.
std::vector<uint8_t> ViewEntry(const std::vector<uint32_t>& words, uint32_t data = 20) {
    const uint32_t keyLength = 4 * static_cast<uint32_t>(words.size());
    // The whole entry is rounded up to a multiple of 8. One word with 20 bytes of data gives 16 +
    // 4 + 20 = 40, the size the edge-case test counts with; two words give 44, rounded to 48. The
    // flags stay 0: no child, not the end entry.
    const uint32_t length = (16 + keyLength + data + 7) & ~7u;
    std::vector<uint8_t> e(length, 0);
    // View indexes keep the place and size of the data in the entry's first bytes, where a
    // directory entry has its file reference.
    ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kDataOffset,
                        static_cast<uint16_t>(16 + keyLength));
    ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kDataLength, static_cast<uint16_t>(data));
    ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kLength, static_cast<uint16_t>(length));
    ntfs::Put<uint16_t>(e.data(), ntfs::indexentry::kKeyLength, static_cast<uint16_t>(keyLength));
    for (size_t i = 0; i < words.size(); ++i) {
        ntfs::Put<uint32_t>(e.data(), 16 + 4 * static_cast<uint32_t>(i), words[i]);
    }
    return e;
}

uint32_t Word(const uint8_t* entry, uint32_t i = 0) {
    return ntfs::Get<uint32_t>(entry, ntfs::indexentry::kKey + 4 * i);
}

// The keys of each node: the root's first, then the blocks' by VCN.
std::map<uint64_t, std::vector<uint32_t>> Nodes(ntfs::IndexTree& tree) {
    std::map<uint64_t, std::vector<uint32_t>> out;
    ntfs::IndexTree::Iterator it(tree);
    while (it.Advance()) {
        // Adding 1 wraps the root's VCN to 0, so the root comes first in the map. A node that
        // holds nothing but its end entry does not appear, since Advance does not stop on end
        // entries.
        out[it.position().vcn + 1].push_back(Word(it.entry()));
    }
    return out;
}

// Both ends are included, and a first above last gives an empty list. last must be below
// 0xFFFFFFFF, or the loop condition never turns false.
std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t k = first; k <= last; ++k) {
        out.push_back(k);
    }
    return out;
}

// Takes one tree through its whole life: empty, a few entries in the root, moved down into a
// block, split, merged back and empty again, with the exact contents of the nodes checked at each
// stage. A second index with two-word keys follows, then an opening with the wrong key.
TEST_F(NtfsIndexTest, TreeEdgeCases) {
    std::string out;
    ASSERT_EQ(image->Fill(": > holder && stat -c %i holder", &out), 0) << out;
    const uint64_t number = std::stoull(out);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        ntfs::IndexTree tree(*driver, *record.get(), u"$SII", 0,
                             std::make_unique<ntfs::SecurityIdKey>());
        // The largest 32-bit key: no entry can be above it, so FindLast with it gives the last
        // entry of the tree.
        const uint32_t all = 0xFFFFFFFF;
        // An empty root is 16 bytes of root fields, 16 of index header and an end entry of 16.
        EXPECT_EQ(tree.root().size(), 48u);
        EXPECT_EQ(CodeOf([&] { (void)tree.First(); }), 0x40002u);
        // On an empty index FindLast answers null, while First raises an error.
        EXPECT_EQ(tree.FindLast(reinterpret_cast<const uint8_t*>(&all), 4), nullptr);

        // Into the root while the record has room: no blocks.
        for (uint32_t k : {257u, 256u, 258u}) {
            (void)tree.Insert(ViewEntry({k}).data());
        }
        EXPECT_EQ(tree.OpenAllocation(false).allocation, nullptr);
        EXPECT_EQ(tree.root().size(), 48u + 3 * 40);
        auto last = tree.FindLast(reinterpret_cast<const uint8_t*>(&all), 4);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(Word(last->entry()), 258u);
        const std::vector<uint8_t> twice = ViewEntry({257});
        EXPECT_EQ(CodeOf([&] { (void)tree.Insert(twice.data()); }), 0x40013u);
        EXPECT_EQ(tree.root().size(), 48u + 3 * 40);
        for (uint32_t k : {256u, 257u, 258u}) {
            const uint32_t key = k;
            auto it = tree.Find(reinterpret_cast<const uint8_t*>(&key), 4);
            ASSERT_NE(it, nullptr);
            tree.Remove(std::move(it));
        }
        EXPECT_EQ(tree.root().size(), 48u);

        // Ascending keys until the root moves into a block and that block splits once: the
        // entries ending below half the block stay, the next is promoted, the rest move.
        uint32_t k = 1;
        // Stops at the root and two blocks. k ends one above the last key inserted, so the tree
        // then holds 1 to k - 1.
        while (Nodes(tree).size() < 3) {
            (void)tree.Insert(ViewEntry({k++}).data());
            // Keeps a tree that never splits from looping forever. A block has room for (4072 - 40
            // - 16) / 40 = 100 of these entries, so the split comes long before 400.
            ASSERT_LT(k, 400u);
        }
        ntfs::Attribute* allocation = tree.OpenAllocation(false).allocation;
        ASSERT_NE(allocation, nullptr);
        // The end entry has a child too, which makes the bare root 48 + 8 = 56 bytes; the promoted
        // entry is 40 + 8 = 48. Together that is 104.
        EXPECT_EQ(tree.root_attribute()->GetDataSize(),
                  56u + 48);  // the promoted entry has a child
        // Blocks of 4096 bytes: entries from byte 64, allocated 4072, split at 2036.
        std::map<uint64_t, std::vector<uint32_t>> nodes = Nodes(tree);
        // Offsets count from the index header at byte 24 of the block, so entries start at 40.
        // Entry 49 ends at 40 + 49 * 40 = 2000, below 2036, and entry 50 at 2040, above it; so 1
        // to 49 stay and 50 goes up.
        const uint32_t left = (2036 - 40) / 40;  // entries ending below the half: 49
        std::vector<std::vector<uint32_t>> shapes;
        for (const auto& [vcn, keys] : nodes) {
            shapes.push_back(keys);
        }
        ASSERT_EQ(shapes.size(), 3u);
        EXPECT_EQ(shapes[0], std::vector<uint32_t>{left + 1});  // the root
        EXPECT_EQ(shapes[1], Range(1, left));
        EXPECT_EQ(shapes[2], Range(left + 2, k - 1));

        // An inner entry gives way to its predecessor, which takes over its child.
        uint32_t key = left + 1;
        tree.Remove(tree.Find(reinterpret_cast<const uint8_t*>(&key), 4));
        nodes = Nodes(tree);
        // Key 50 is gone; 49 has moved up from the left block, which keeps 1 to 48.
        EXPECT_EQ(nodes.begin()->second, std::vector<uint32_t>{left});
        EXPECT_EQ(std::next(nodes.begin())->second, Range(1, left - 1));

        // The right block emptied: freed; the root's last real entry goes back in from the top
        // and the end entry takes over its child.
        for (key = left + 2; key < k; ++key) {
            tree.Remove(tree.Find(reinterpret_cast<const uint8_t*>(&key), 4));
        }
        nodes = Nodes(tree);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_NE(nodes.begin()->first, 0u);  // a block, not the root
        // Key 49 has come back down from the root into the remaining block. The root now has only
        // its end entry and so is missing from the map.
        EXPECT_EQ(nodes.begin()->second, Range(1, left));
        EXPECT_EQ(tree.cached_blocks(), 1u);

        // The last block emptied under the root's end entry: the root is reset.
        for (key = 1; key <= left; ++key) {
            tree.Remove(tree.Find(reinterpret_cast<const uint8_t*>(&key), 4));
        }
        EXPECT_EQ(tree.root().size(), 48u);
        // root() is the tree's copy in memory; the attribute's size shows that the reset reached
        // the record as well.
        EXPECT_EQ(tree.root_attribute()->GetDataSize(), 48u);
        EXPECT_EQ(tree.cached_blocks(), 0u);
        EXPECT_EQ(CodeOf([&] { (void)tree.First(); }), 0x40002u);

        // Hash keys: FindAtLeast (h, 0), then Advance in order.
        ntfs::IndexTree hashes(*driver, *record.get(), u"$SDH", 0,
                               std::make_unique<ntfs::SecurityHashKey>());
        for (const auto& [h, id] :
             std::vector<std::pair<uint32_t, uint32_t>>{{5, 3}, {7, 2}, {4, 9}, {5, 1}}) {
            (void)hashes.Insert(ViewEntry({h, id}).data());
        }
        // The ids begin at 1, so (5, 0) lies below both entries with hash 5 and above (4, 9). The
        // search must stop on (5, 1).
        const uint32_t probe[2] = {5, 0};
        auto at = hashes.FindAtLeast(reinterpret_cast<const uint8_t*>(probe), 8);
        ASSERT_NE(at, nullptr);
        // Starts with the entry found, because Advance moves before the loop reads anything.
        std::vector<std::pair<uint32_t, uint32_t>> seen{{Word(at->entry()), Word(at->entry(), 1)}};
        while (at->Advance()) {
            seen.emplace_back(Word(at->entry()), Word(at->entry(), 1));
        }
        EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 1}, {5, 3}, {7, 2}}));
        EXPECT_EQ(at->entry(), nullptr);
    }
    NtfsTesting::ExpectConsistent(*image);
    // Opening with the wrong key kind is refused.
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
    // The index was created with collation 0x10 and this key has 0x13, so the constructor itself
    // must refuse it.
    EXPECT_EQ(CodeOf([&] {
                  ntfs::IndexTree wrong(*driver, *record.get(), u"$SII",
                                        std::make_unique<ntfs::ObjectIdKey>());
              }),
              0x4000du);
}

// Makes an inner entry point back to its own block and expects walks and searches to end with
// 0x4000d instead of going round, both in the changed tree and after a new mount.
TEST_F(NtfsIndexTest, ADescentMeetingItsOwnBlockStops) {
    std::string out;
    ASSERT_EQ(image->Fill(": > holder && stat -c %i holder", &out), 0) << out;
    const uint64_t number = std::stoull(out);
    // The key of the changed entry, kept outside the scope because the search after the new mount
    // is built from it.
    uint32_t inner = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
        ntfs::IndexTree tree(*driver, *record.get(), u"$SII", 0,
                             std::make_unique<ntfs::SecurityIdKey>());
        // Enough keys for three levels: the root, inner blocks, leaves.
        ntfs::IndexTree::Iterator it(tree);
        for (uint32_t k = 1;; ++k) {
            (void)tree.Insert(ViewEntry({k}).data());
            // Looks at the shape of the tree only after every 200th key, since each look walks it
            // from the start.
            if (k % 200 != 0) {
                continue;
            }
            // The insertions since the last look have made the old positions stale, so the walk
            // needs a new iterator.
            it = ntfs::IndexTree::Iterator(tree);
            bool found = false;
            while (!found && it.Advance()) {
                // An entry with a child outside the root shows that there is a level between root
                // and leaves. An entry in the root would not do, as the loop has to lead from a
                // block to itself.
                found = ntfs::IndexEntry::HasChild(it.entry()) && !it.position().InRoot();
            }
            if (found) {
                break;
            }
            ASSERT_LT(k, 20000u);
        }
        // An inner entry whose child is its own block.
        inner = Word(it.entry());
        // Changes a copy and hands that to ReplaceEntry. The child VCN is the last 8 bytes, so the
        // copy must have the entry's full length.
        std::vector<uint8_t> looping(it.entry(), it.entry() + ntfs::IndexEntry::Length(it.entry()));
        ntfs::IndexEntry::SetSubnodeVcn(looping.data(), it.position().vcn);
        tree.ReplaceEntry(it.position(), looping.data());
        EXPECT_EQ(CodeOf([&] { (void)Nodes(tree); }), 0x4000du);
    }
    // Read back from the volume: walks and a search below the entry stop.
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::FileRecordHandle record = driver->OpenFileRecord(number);
    ntfs::IndexTree tree(*driver, *record.get(), u"$SII", std::make_unique<ntfs::SecurityIdKey>());
    EXPECT_EQ(CodeOf([&] { (void)Nodes(tree); }), 0x4000du);
    // Keys were inserted without gaps, so inner - 1 belongs below the changed entry and the search
    // has to follow its child. Searching for inner itself would match in the block before
    // descending.
    const uint32_t below = inner - 1;
    EXPECT_EQ(CodeOf([&] { (void)tree.Find(reinterpret_cast<const uint8_t*>(&below), 4); }),
              0x4000du);
}
}  // namespace CORVALEN_UNIT
}  // namespace
