/*
 * Checks zip_file, and file_in_zip through it, against archives made by the real zip tool, with
 * unzip's listing, zlib's crc32 and the source files as independent references. The suite builds
 * its archives once in a shared sandbox; tests open them through the POSIX layer or load their
 * bytes into a memory_file and patch them. Several tests rely on the fixed member order and on
 * plain headers, since they work out field positions by arithmetic. Damaged archives go through
 * exercise, which walks and reads everything and reports the first error, while failing_file makes
 * a chosen read or the size query fail.
 */
#include "common/zip/zip_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/file/testing/memory_file.h"
#include "common/util/little_endian.h"
#include "common/zip/file_in_zip.h"
#include "common/zip/zip_format.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using file_testing::memory_file;
using file_testing::read_to_end;
using TestSupport::ReadFile;
using TestSupport::Sandbox;
using TestSupport::Shell;
using TestSupport::U16;
using TestSupport::WriteFile;

// One member as `unzip -lv` lists it.
struct OracleEntry {
    // The names follow unzip's columns: length is the uncompressed size and size the compressed
    // one. They are compared with the iterator's size() and allocated_size() respectively, which
    // is easy to swap.
    uint64_t length = 0;
    uint32_t method = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    std::string name;
};

std::vector<OracleEntry> unzip_listing(const std::string& archive) {
    std::string text;
    EXPECT_EQ(Shell("unzip -lv '" + archive + "'", &text), 0) << archive;
    std::vector<OracleEntry> entries;
    std::istringstream lines(text);
    std::string line;
    int dashes = 0;
    while (std::getline(lines, line)) {
        // The rows lie between two rules of dashes, the second of which precedes the totals. The
        // counter is 0 in the heading, 1 in the rows and 2 afterwards, so just the rows are
        // parsed.
        if (line.rfind("--------", 0) == 0) {
            ++dashes;
            continue;
        }
        if (dashes != 1) {
            continue;
        }
        std::istringstream fields(line);
        OracleEntry e;
        std::string method, ratio, date, time, crc;
        fields >> e.length >> method >> e.size >> ratio >> date >> time >> crc;
        std::getline(fields >> std::ws, e.name);
        // Stored maps to 0 and a word starting with Defl to 8. Anything else becomes 12, the
        // number for bzip2, so a 12 means no more than neither of the two.
        e.method = method == "Stored" ? 0 : method.rfind("Defl", 0) == 0 ? 8 : 12;
        e.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        entries.push_back(e);
    }
    return entries;
}

uint32_t crc_of(const std::string& data) {
    return static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string pseudo_random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char& c : s) {
        c = static_cast<char>(rng() % 7 == 0 ? 'a' : rng() & 0xFF);
    }
    return s;
}

// Archives made by the real zip tool, once for the whole suite.
class ZipFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp = new Sandbox;
        const std::string src = temp->File("src");
        ASSERT_EQ(Shell("mkdir -p '" + src + "/dir'"), 0);
        WriteFile(src + "/hello.txt", "Hello, world\n");
        WriteFile(src + "/empty.txt", "");
        WriteFile(src + "/dir/Nested.TXT", "nested member\n");
        WriteFile(src + "/random.bin", pseudo_random(200000, 7));
        std::string big;
        for (int i = 0; i < 20000; ++i) {
            big += "line " + std::to_string(i) + " of a text that compresses well\n";
        }
        WriteFile(src + "/big.txt", big);
        // The bare dir gives the archive an entry of its own for the directory, dir/, so six names
        // make six entries. Tests that patch bytes count on hello.txt being first.
        const std::string files = "hello.txt empty.txt dir dir/Nested.TXT random.bin big.txt";
        // -0 stores and -9 deflates; -X leaves out extra fields, so member data follow directly
        // after the name in the local header. Tests that find data by position depend on that.
        ASSERT_EQ(Shell("cd '" + src + "' && zip -q -0 -X ../stored.zip " + files), 0);
        ASSERT_EQ(Shell("cd '" + src + "' && zip -q -9 -X ../deflated.zip " + files), 0);
        ASSERT_EQ(Shell("cd '" + src + "' && zip -q -9 -X -Z bzip2 ../bzip2.zip big.txt"), 0);
        // An executable with an archive appended, as the program carries its resources.
        ASSERT_EQ(Shell("cat /bin/true '" + temp->File("deflated.zip") + "' > '" +
                        temp->File("exe_deflated") + "'"),
                  0);
        // The offsets inside the appended archive still count from its own start, so they are all
        // too small by the length of /bin/true. zip_file has to make that up with its base offset.
        ASSERT_EQ(Shell("cat /bin/true '" + temp->File("stored.zip") + "' > '" +
                        temp->File("exe_stored") + "'"),
                  0);
    }
    static void TearDownTestSuite() {
        delete temp;
        temp = nullptr;
    }

    static std::string source(const std::string& name) {
        return ReadFile(temp->File("src/" + name));
    }

    static Sandbox* temp;
};

Sandbox* ZipFixtures::temp = nullptr;

// The archive file opened through the POSIX layer.
struct OpenArchive {
    explicit OpenArchive(const std::string& path) : dir("/") {
        file.reset(dir.open_file(U16(path).c_str()));
        EXPECT_NE(file, nullptr) << path;
        zip = std::make_unique<zip_file>(file.get());
    }
    // Members are destroyed in reverse order, so the archive goes before the file it borrows, and
    // the file before the directory that opened it. Keep this order when adding members.
    posix_dir dir;
    std::unique_ptr<posix_file> file;
    std::unique_ptr<zip_file> zip;
};

TEST_F(ZipFixtures, ListsAndReadsMembersLikeUnzip) {
    const int64_t prefix = static_cast<int64_t>(ReadFile("/bin/true").size());
    struct Case {
        const char* file;
        const char* oracle;
        int64_t base;
    };
    const Case cases[] = {
        {"stored.zip", "stored.zip", 0},
        {"deflated.zip", "deflated.zip", 0},
        {"exe_stored", "stored.zip", prefix},
        {"exe_deflated", "deflated.zip", prefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<OracleEntry> oracle = unzip_listing(temp->File(c.oracle));
        ASSERT_EQ(oracle.size(), 6u);
        OpenArchive archive(temp->File(c.file));
        zip_file& zip = *archive.zip;
        ASSERT_TRUE(zip.ok());
        EXPECT_EQ(zip.base_offset(), c.base);
        std::unique_ptr<i_dir::iterator> it(zip.list());
        ASSERT_NE(it, nullptr);
        size_t index = 0;
        for (; it->ok(); it->next(), ++index) {
            // Fatal, because a seventh entry would index past the end of oracle.
            ASSERT_LT(index, oracle.size());
            const OracleEntry& want = oracle[index];
            EXPECT_EQ(TestSupport::U8(it->name()), want.name);
            EXPECT_EQ(it->size(), static_cast<int64_t>(want.length));
            EXPECT_EQ(it->allocated_size(), static_cast<int64_t>(want.size));
            EXPECT_EQ(it->type(), file_type_regular);
            // Opened afresh for each piece size, as a member is read once from front to back and
            // cannot be rewound. Both sizes must give the same bytes.
            for (uint32_t piece : {1000u, 65536u}) {
                std::unique_ptr<file_in_zip> member(zip.open_file_at(it.get()));
                ASSERT_NE(member, nullptr) << want.name;
                EXPECT_EQ(member->size(), static_cast<int64_t>(want.length));
                const std::string data = read_to_end(*member, piece);
                EXPECT_TRUE(member->ok()) << want.name;
                EXPECT_EQ(crc_of(data), want.crc) << want.name;
                const std::string expected =
                    want.name.back() == '/' ? std::string() : source(want.name);
                EXPECT_EQ(data, expected) << want.name;
            }
        }
        // Together with the code checked next, this shows that all six entries were seen and the
        // walk ended by count. A walk broken off at a bad entry would record corrupted instead.
        EXPECT_EQ(index, oracle.size());
        EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
        // The methods the oracle names are the ones in the central directory.
        size_t deflated = 0;
        for (const OracleEntry& e : oracle) {
            deflated += e.method == 8 ? 1 : 0;
        }
        // One deflated member is enough, since zip may store small or empty members even at -9;
        // stored.zip must have none.
        EXPECT_EQ(deflated > 0, std::string(c.oracle) == "deflated.zip");
    }
}

TEST_F(ZipFixtures, ReadingExactlyTheSizeEndsWithoutError) {
    OpenArchive archive(temp->File("deflated.zip"));
    std::unique_ptr<file_in_zip> member(archive.zip->open_file(u"big.txt"));
    ASSERT_NE(member, nullptr);
    const std::string expected = source("big.txt");
    std::string data(expected.size(), 0);
    EXPECT_TRUE(i_file::read_all(*member, data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(data, expected);
    // The next read returns 0 bytes and no error; read_all turns that into end of file.
    uint32_t n = 1;
    char c;
    member->read(&c, 1, n);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(member->ok());
    EXPECT_FALSE(i_file::read_all(*member, &c, 1));
    EXPECT_EQ(member->last_error().GetCode(), file_error::end_of_file);
}

TEST_F(ZipFixtures, FindMatchesCaseAndBackslashes) {
    OpenArchive archive(temp->File("stored.zip"));
    zip_file& zip = *archive.zip;
    for (const char16_t* name :
         {u"HELLO.TXT", u"hello.txt", u"Dir\\nested.txt", u"dir/NESTED.txt"}) {
        std::unique_ptr<i_dir::iterator> found(zip.find(name));
        ASSERT_NE(found, nullptr) << TestSupport::U8(name);
        EXPECT_TRUE(zip.ok());
    }
    // find hands on the error of the iterator that ran off the last entry, so a missing name shows
    // as end_of_file and not as not_found.
    EXPECT_EQ(zip.find(u"missing.txt"), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::end_of_file);
    // hello is a prefix of hello.txt and must not match, as both names have to end at the same
    // place.
    EXPECT_EQ(zip.open_file(u"hello"), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::end_of_file);
    std::unique_ptr<file_in_zip> member(zip.open_file(u"DIR\\NESTED.TXT"));
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(zip.ok());
    EXPECT_EQ(read_to_end(*member), "nested member\n");

    // An entry whose own name holds a backslash is never found.
    Sandbox local;
    // On POSIX a backslash is an ordinary character in a file name, so this is one file and not a
    // path; the single quotes below keep the shell from changing it.
    WriteFile(local.File("back\\slash"), "x");
    ASSERT_EQ(Shell("cd '" + local.path() + "' && zip -q b.zip 'back\\slash'"), 0);
    OpenArchive withBackslash(local.File("b.zip"));
    EXPECT_EQ(withBackslash.zip->find(u"back\\slash"), nullptr);
    EXPECT_EQ(withBackslash.zip->find(u"back/slash"), nullptr);
    std::unique_ptr<i_dir::iterator> listed(withBackslash.zip->list());
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(UString(listed->name()), u"back\\slash");
}

TEST_F(ZipFixtures, UnsupportedMethodIsRefused) {
    const std::vector<OracleEntry> oracle = unzip_listing(temp->File("bzip2.zip"));
    ASSERT_EQ(oracle.size(), 1u);
    ASSERT_EQ(oracle[0].method, 12u);
    OpenArchive archive(temp->File("bzip2.zip"));
    // The archive itself opens, as locate does not look at methods. The refusal comes with the
    // member and is handed to the archive by open_entry.
    ASSERT_TRUE(archive.zip->ok());
    EXPECT_EQ(archive.zip->open_file(u"big.txt"), nullptr);
    EXPECT_EQ(archive.zip->last_error().GetCode(), file_error::not_supported);
}

TEST_F(ZipFixtures, MembersReadAlternatelyAndOtherOperations) {
    OpenArchive archive(temp->File("exe_deflated"));
    zip_file& zip = *archive.zip;
    // Both members read from one archive file in turn, so this shows that each keeps its own place
    // whatever the other has read.
    std::unique_ptr<file_in_zip> a(zip.open_file(u"big.txt"));
    std::unique_ptr<file_in_zip> b(zip.open_file(u"random.bin"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::string da, db;
    for (;;) {
        char buffer[777];
        uint32_t na = 0, nb = 0;
        a->read(buffer, sizeof(buffer), na);
        da.append(buffer, na);
        b->read(buffer, sizeof(buffer), nb);
        db.append(buffer, nb);
        // Stops when neither member gives data. The shorter one is read on past its end meanwhile
        // and has to keep returning 0 without an error.
        if (na == 0 && nb == 0) {
            break;
        }
    }
    EXPECT_TRUE(a->ok());
    EXPECT_TRUE(b->ok());
    EXPECT_EQ(da, source("big.txt"));
    EXPECT_EQ(db, source("random.bin"));
    a->rewind();
    EXPECT_EQ(a->last_error().GetCode(), file_error::not_supported);

    // A copy made by open_dir(".") works on its own.
    std::unique_ptr<zip_file> copy(zip.open_dir(u"."));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(zip.open_dir(u"dir"), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::not_supported);
    const char16_t* path = u"dir/Nested.TXT";
    const char16_t* before = path;
    std::unique_ptr<zip_file> pathDir(zip.open_path_dir(&path));
    ASSERT_NE(pathDir, nullptr);
    EXPECT_EQ(path, before);
    std::unique_ptr<file_in_zip> nested(pathDir->open_file(path));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(read_to_end(*nested), "nested member\n");
    EXPECT_EQ(copy->relation(copy.get()), 0);
    EXPECT_EQ(copy->relation(&zip), 2);

    // Identifiers.
    std::unique_ptr<i_dir::iterator> found(copy->find(u"hello.txt"));
    ASSERT_NE(found, nullptr);
    std::unique_ptr<file_identifier> id(found->identifier());
    std::unique_ptr<file_identifier> clone(id->clone());
    EXPECT_EQ(copy->compare_ids(id.get(), clone.get()), 0);
    found->next();
    std::unique_ptr<file_identifier> other(found->identifier());
    EXPECT_EQ(copy->compare_ids(id.get(), other.get()), 1);
    std::unique_ptr<file_in_zip> byId(copy->open_file_by_id(id.get()));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(read_to_end(*byId), "Hello, world\n");
    std::unique_ptr<i_dir::iterator> again(copy->find_by_id(id.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(UString(again->name()), u"hello.txt");
    // The copy has its own directory buffer, and found and again point into it, so neither is used
    // from here on. The calls below go to the original, which must still work.
    copy.reset();

    // A null identifier fails the same cast in both methods, but opening records open while
    // finding records not_found.
    EXPECT_EQ(zip.open_file_by_id(nullptr), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::open);
    EXPECT_EQ(zip.find_by_id(nullptr), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::not_found);
    EXPECT_EQ(zip.self_entry(), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::not_supported);
    EXPECT_EQ(zip.open_file_at(nullptr), nullptr);
    EXPECT_EQ(zip.last_error().GetCode(), file_error::open);
}

TEST_F(ZipFixtures, DataDescriptorMembersAreRead) {
    // zip reads standard input and writes into a pipe, where it cannot seek back to fill in the
    // sizes, so it adds a data descriptor behind the data. The cat matters: a plain redirect to a
    // file would be seekable.
    ASSERT_EQ(Shell("cd '" + temp->path() +
                    "' && printf 'streamed streamed streamed' | zip -q -9 - - "
                    "| cat > streamed.zip"),
              0);
    OpenArchive archive(temp->File("streamed.zip"));
    ASSERT_TRUE(archive.zip->ok());
    std::unique_ptr<file_in_zip> member(archive.zip->open_file(u"-"));
    // The local header leaves CRC and sizes to the data descriptor; the central directory
    // has them.
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(read_to_end(*member), "streamed streamed streamed");
    EXPECT_TRUE(member->ok());
}

// Damaged archives, in memory.

// Lists every entry and reads every member to its end; returns the number of members read
// without error. Nothing here may crash or hang, whatever the bytes are.
int exercise(const std::string& bytes, uint32_t* firstError = nullptr) {
    // The caller has to preset firstError to 0: once the archive has opened, it is written only
    // while still 0, so that the earliest error is kept. The file is declared before the archive
    // that borrows it.
    memory_file file(bytes);
    zip_file zip(&file);
    if (zip.failed()) {
        if (firstError != nullptr) {
            *firstError = zip.last_error().GetCode();
        }
        return 0;
    }
    std::unique_ptr<i_dir::iterator> it(zip.list());
    if (it == nullptr) {
        return 0;
    }
    int good = 0;
    int steps = 0;
    for (; it->ok(); it->next()) {
        ++steps;
        // The entry count in the end record has 16 bits, which bounds the walk at 65535 steps
        // whatever the bytes say. EXPECT is used because a fatal assertion needs a void function.
        EXPECT_LE(steps, 65535);
        std::unique_ptr<file_in_zip> member(zip.open_file_at(it.get()));
        if (member == nullptr) {
            if (firstError != nullptr && *firstError == 0) {
                *firstError = zip.last_error().GetCode();
            }
            continue;
        }
        (void)read_to_end(*member, 4096);
        if (member->ok()) {
            ++good;
        } else if (firstError != nullptr && *firstError == 0) {
            *firstError = member->last_error().GetCode();
        }
    }
    if (firstError != nullptr && *firstError == 0 &&
        it->last_error().GetCode() != file_error::end_of_file) {
        *firstError = it->last_error().GetCode();
    }
    return good;
}

size_t find_end_record(const std::string& bytes) {
    const size_t pos = bytes.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(pos, std::string::npos);
    return pos;
}

void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Little-endian, as zip stores its numbers: 0x12345678 becomes 78 56 34 12. Bytes are
        // overwritten in place, so the length of the archive and all positions in it stay the
        // same.
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void put16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

TEST_F(ZipFixtures, WrongCrcFailsEvenWhenReadingExactlyTheSize) {
    std::string bytes = ReadFile(temp->File("stored.zip"));
    const size_t at = bytes.find("Hello, world");
    ASSERT_NE(at, std::string::npos);
    // The length stays the same and one letter differs, so nothing but the CRC can give the change
    // away.
    bytes[at] = 'J';
    memory_file file(bytes);
    zip_file zip(&file);
    std::unique_ptr<file_in_zip> member(zip.open_file(u"hello.txt"));
    ASSERT_NE(member, nullptr);
    // 13 is the exact length of the text with its newline, so nothing is asked for beyond the data
    // and the CRC has to be checked along with the last byte.
    char data[13];
    EXPECT_FALSE(i_file::read_all(*member, data, sizeof(data)));
    EXPECT_EQ(member->last_error().GetCode(), file_error::corrupted);

    // A damaged byte in the middle of deflated data ends the reading with an error.
    std::string deflated = ReadFile(temp->File("deflated.zip"));
    memory_file clean(deflated);
    zip_file cleanZip(&clean);
    std::unique_ptr<i_dir::iterator> it(cleanZip.find(u"big.txt"));
    ASSERT_NE(it, nullptr);
    const int64_t compressed = it->allocated_size();
    std::unique_ptr<file_in_zip> probe(cleanZip.open_file_at(it.get()));
    ASSERT_NE(probe, nullptr);
    // The first occurrence is the name in the local header, and its 7 characters are followed
    // directly by the data because the archive has no extra fields. Half the compressed size
    // further on lies the middle of the stream, where the XOR with a nonzero value is sure to
    // change the byte.
    const std::string::size_type start = deflated.find("big.txt") + 7;
    deflated[start + static_cast<size_t>(compressed / 2)] ^= 0x55;
    memory_file damaged(deflated);
    zip_file damagedZip(&damaged);
    std::unique_ptr<file_in_zip> member2(damagedZip.open_file(u"big.txt"));
    ASSERT_NE(member2, nullptr);
    std::string out(source("big.txt").size(), 0);
    EXPECT_FALSE(i_file::read_all(*member2, out.data(), static_cast<uint32_t>(out.size())));
    EXPECT_EQ(member2->last_error().GetCode(), file_error::corrupted);
}

// A file in memory whose reads fail from the given one on (counted from 1), and whose size
// query fails while failSize is set.
class failing_file : public memory_file {
public:
    // With failingRead 3 the counter starts at 2: two reads pass, the third finds 0 and fails, and
    // so do those after it. The tests pass 100 where no read is meant to fail.
    failing_file(std::string bytes, int failingRead)
        : memory_file(std::move(bytes)), readsLeft_(failingRead - 1) {}

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        if (readsLeft_-- <= 0) {
            bytesRead = 0;
            // Tag 1 differs from the tags of zip_file.cpp, so a test can recognise this error when
            // it turns up as a cause.
            set_error(1, file_error::read);
            return;
        }
        memory_file::read(buffer, length, bytesRead);
    }
    int64_t seek_from_end(int64_t delta) override {
        if (failSize) {
            set_error(1, file_error::seek);
            return 0;
        }
        return memory_file::seek_from_end(delta);
    }

    // Public, so that a test can switch it on after the archive has opened; locate asks for the
    // size too and would otherwise fail first.
    bool failSize = false;

private:
    int readsLeft_;
};

// Each place of the archive and member code that records a failure records its own tag, so that
// an error names the check that failed: one case per place, and no two cases may share a tag.
TEST_F(ZipFixtures, EachFailingCheckRecordsItsOwnTag) {
    const std::string stored = ReadFile(temp->File("stored.zip"));
    const std::string deflated = ReadFile(temp->File("deflated.zip"));
    const size_t end = find_end_record(stored);
    // Offset 16 in the end record holds the directory offset. stored.zip has nothing in front of
    // it, so the value is a position in the file as well.
    const uint32_t cdOffset =
        little_endian::GetLe32(reinterpret_cast<const uint8_t*>(stored.data()) + end + 16);
    // The first member (hello.txt) has its local header at 0 and its entry at cdOffset.
    ASSERT_EQ(stored.compare(cdOffset + 46, 9, "hello.txt"), 0);
    // The fixed part of a local header is 30 bytes and that of a directory entry 46, with the name
    // right behind. The second search starts one byte into the first hit (30 + 1), so it finds the
    // next occurrence, which is in the directory.
    const size_t emptyLocal = stored.find("empty.txt") - 30;
    const size_t emptyEntry = stored.find("empty.txt", emptyLocal + 31) - 46;
    // Locating the directory of these archives takes three reads: the last chunk, the end
    // record and the directory.
    constexpr int kLocateReads = 3;

    // The tag of the error that the archive (or, given a member name, the member) records.
    const auto archive_tag = [](ri_file* file) {
        zip_file zip(file);
        return zip.last_error().GetTag();
    };
    const auto open_tag = [](const std::string& bytes, const char16_t* member) {
        memory_file file(bytes);
        zip_file zip(&file);
        EXPECT_TRUE(zip.ok());
        std::unique_ptr<file_in_zip> opened(zip.open_file(member));
        EXPECT_EQ(opened, nullptr);
        // open_entry deletes a member that fails to open, so the tag is read from the archive,
        // which took the error over.
        return zip.last_error().GetTag();
    };
    const auto read_tag = [](ri_file& file, const char16_t* member) {
        zip_file zip(&file);
        EXPECT_TRUE(zip.ok());
        std::unique_ptr<file_in_zip> opened(zip.open_file(member));
        if (opened == nullptr) {
            ADD_FAILURE() << "cannot open the member";
            // The returns of a lambda must agree in type, so the 0 is spelled as uint64_t. It also
            // fails the nonzero check in the loop at the end.
            return uint64_t{0};
        }
        (void)read_to_end(*opened);
        return opened->last_error().GetTag();
    };
    const auto zip_call = [&](const std::function<void(zip_file&)>& call) {
        // Each call gets a new archive, so the tag cannot stem from an earlier case.
        memory_file file(stored);
        zip_file zip(&file);
        EXPECT_TRUE(zip.ok());
        call(zip);
        return zip.last_error().GetTag();
    };
    const auto patched = [](std::string bytes,
                            std::initializer_list<std::pair<size_t, uint32_t>> patches) {
        for (const auto& [at, value] : patches) {
            put32(bytes, at, value);
        }
        return bytes;
    };
    // The offset lies far past the directory while a count of 1 is plausible, so it is the
    // position check that refuses this identifier.
    const zip_identifier damagedId(1u << 30, 1);
    // An end record of an archive without entries.
    const std::string noEntries = "xx" + std::string("PK\x05\x06", 4) + std::string(18, '\0');

    struct Case {
        const char* what;
        std::function<uint64_t()> tag;
    };
    const Case cases[] = {
        {"no file", [&] { return archive_tag(nullptr); }},
        {"too small",
         [&] {
             memory_file file("PK");
             return archive_tag(&file);
         }},
        {"no end record",
         [&] {
             memory_file file(std::string(100, '\0'));
             return archive_tag(&file);
         }},
        {"size",
         [&] {
             // No read gets as far as the 100th, so nothing but the size query fails.
             failing_file file(stored, 100);
             file.failSize = true;
             return archive_tag(&file);
         }},
        {"scan read",
         [&] {
             failing_file file(stored, 1);
             return archive_tag(&file);
         }},
        {"end record read",
         [&] {
             failing_file file(stored, 2);
             return archive_tag(&file);
         }},
        {"end record",
         [&] {
             // The signature sits at 2, behind two filler bytes, since the search window starts at
             // 1. In these 24 bytes it is found, and then the entry count of 0 is refused.
             memory_file file(noEntries);
             return archive_tag(&file);
         }},
        {"directory read",
         [&] {
             failing_file file(stored, kLocateReads);
             return archive_tag(&file);
         }},
        {"list without directory",
         [&] {
             memory_file file(noEntries);
             zip_file zip(&file);
             delete zip.list();
             return zip.last_error().GetTag();
         }},
        {"open at no entry",
         [&] { return zip_call([](zip_file& z) { delete z.open_file_at(nullptr); }); }},
        {"open by no id",
         [&] { return zip_call([](zip_file& z) { delete z.open_file_by_id(nullptr); }); }},
        {"open by damaged id",
         [&] { return zip_call([&](zip_file& z) { delete z.open_file_by_id(&damagedId); }); }},
        {"open dir", [&] { return zip_call([](zip_file& z) { delete z.open_dir(u"dir"); }); }},
        {"open dir at",
         [&] { return zip_call([](zip_file& z) { delete z.open_dir_at(nullptr); }); }},
        {"open dir by id",
         [&] { return zip_call([](zip_file& z) { delete z.open_dir_by_id(nullptr); }); }},
        {"self entry", [&] { return zip_call([](zip_file& z) { delete z.self_entry(); }); }},
        {"find by no id",
         [&] { return zip_call([](zip_file& z) { delete z.find_by_id(nullptr); }); }},
        {"find by damaged id",
         [&] { return zip_call([&](zip_file& z) { delete z.find_by_id(&damagedId); }); }},
        {"past the last entry",
         [&] { return zip_call([](zip_file& z) { delete z.find(u"missing"); }); }},
        {"entry outside the directory",
         [&] {
             zip_iterator it(nullptr, 0, 0, 1);
             return it.last_error().GetTag();
         }},
        {"method", [&] { return open_tag(ReadFile(temp->File("bzip2.zip")), u"big.txt"); }},
        {"local header read",
         [&] {
             return open_tag(patched(stored, {{cdOffset + 42, 0xFFFFFF00u}}), u"hello.txt");
         }},
        {"local header",
         [&] {
             return open_tag(patched(stored, {{0, 0x12345678u}}), u"hello.txt");
         }},
        {"data outside the file",
         [&] {
             // Offset 18 in the local header and 20 in the directory entry both hold the
             // compressed size; patching both keeps the two in agreement.
             return open_tag(patched(stored, {{18, 0x7FFFFFFFu}, {cdOffset + 20, 0x7FFFFFFFu}}),
                             u"hello.txt");
         }},
        {"size at open",
         [&] {
             failing_file file(stored, 100);
             zip_file zip(&file);
             EXPECT_TRUE(zip.ok());
             file.failSize = true;
             delete zip.open_file(u"hello.txt");
             return zip.last_error().GetTag();
         }},
        {"stored data read",
         [&] {
             // Reads 1 to 3 locate the directory and the 4th takes the local header, so the 5th is
             // the first for member data.
             failing_file file(stored, kLocateReads + 2);
             return read_tag(file, u"hello.txt");
         }},
        {"deflated data read",
         [&] {
             failing_file file(deflated, kLocateReads + 2);
             return read_tag(file, u"big.txt");
         }},
        {"data ended early",
         [&] {
             // Claims 5 compressed bytes for a stored text of 13, so the data run out 8 bytes
             // early.
             memory_file file(patched(stored, {{18, 5}, {cdOffset + 20, 5}}));
             return read_tag(file, u"hello.txt");
         }},
        {"crc at the last byte",
         [&] {
             memory_file file(patched(stored, {{14, 1}, {cdOffset + 16, 1}}));
             return read_tag(file, u"hello.txt");
         }},
        {"crc of an empty member",
         [&] {
             // The CRC-32 of no data is 0, so 1 is wrong. An empty member has no last byte that
             // could trigger the check, yet the mismatch must be recorded.
             memory_file file(patched(stored, {{emptyLocal + 14, 1}, {emptyEntry + 16, 1}}));
             return read_tag(file, u"empty.txt");
         }},
        {"rewind",
         [&] {
             memory_file file(stored);
             zip_file zip(&file);
             std::unique_ptr<file_in_zip> member(zip.open_file(u"hello.txt"));
             if (member == nullptr) {
                 return uint64_t{0};
             }
             member->rewind();
             return member->last_error().GetTag();
         }},
    };
    std::map<uint64_t, const char*> seen;
    for (const Case& c : cases) {
        const uint64_t tag = c.tag();
        EXPECT_NE(tag, 0u) << c.what;
        const auto [it, added] = seen.emplace(tag, c.what);
        EXPECT_TRUE(added) << c.what << " records the tag of " << it->second;
    }
}

// The failure of the archive file itself stays as the cause of the record that names the step:
// the caller learns both which read of the archive failed and what the file said.
TEST_F(ZipFixtures, AFailureOfTheArchiveFileIsKeptAsTheCause) {
    const std::string stored = ReadFile(temp->File("stored.zip"));
    struct Case {
        const char* what;
        int failingRead;
        bool failSizeAtOpen;
        const char16_t* member;  // read to its end after the archive opened
        uint32_t causeCode;
    };
    const Case cases[] = {
        {"the last chunk", 1, false, nullptr, file_error::read},
        {"the end record", 2, false, nullptr, file_error::read},
        {"the directory", 3, false, nullptr, file_error::read},
        {"a member's local header", 4, false, u"hello.txt", file_error::read},
        {"a member's data", 5, false, u"hello.txt", file_error::read},
        {"the size at a member's open", 100, true, u"hello.txt", file_error::seek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failing_file file(stored, c.failingRead);
        zip_file zip(&file);
        Common::Error error = zip.last_error();
        if (c.member != nullptr) {
            ASSERT_TRUE(zip.ok());
            file.failSize = c.failSizeAtOpen;
            std::unique_ptr<file_in_zip> opened(zip.open_file(c.member));
            // A failure during the open ends up on the archive and one during reading stays on the
            // member, so the error is taken from where it was recorded.
            if (opened != nullptr) {
                (void)read_to_end(*opened);
                error = opened->last_error();
            } else {
                error = zip.last_error();
            }
        }
        EXPECT_NE(error.GetCode(), 0u);
        EXPECT_EQ(error.GetCause().GetTag(), 1u);
        EXPECT_EQ(error.GetCause().GetCode(), c.causeCode);
    }
}

TEST_F(ZipFixtures, CutShortArchivesAreRefused) {
    const std::string bytes = ReadFile(temp->File("deflated.zip"));
    // Every cut of the tail loses the end record.
    for (size_t length = 0; length < bytes.size(); length += bytes.size() / 150 + 1) {
        uint32_t error = 0;
        EXPECT_EQ(exercise(bytes.substr(0, length), &error), 0);
        EXPECT_EQ(error, file_error::corrupted) << length;
    }
    // These cuts take away part of the 22-byte end record. With one byte gone its signature ends
    // 17 bytes before the end of the file, one byte outside the window that locate searches, so
    // the record is not seen.
    for (size_t cut = 1; cut < 22; ++cut) {
        uint32_t error = 0;
        EXPECT_EQ(exercise(bytes.substr(0, bytes.size() - cut), &error), 0);
        EXPECT_NE(error, 0u);
    }
    // Data taken out of the middle: the directory no longer matches the members.
    for (size_t at = 0; at + 5000 < bytes.size(); at += 20011) {
        // Where the end record survives, it has moved 5000 bytes towards the start while its
        // directory offset and size are unchanged. The directory would then end behind the record,
        // and locate refuses the archive.
        std::string holed = bytes.substr(0, at) + bytes.substr(at + 5000);
        uint32_t error = 0;
        EXPECT_LT(exercise(holed, &error), 6) << at;
        EXPECT_NE(error, 0u) << at;
    }
}

TEST_F(ZipFixtures, OffsetsOutsideTheFileGiveErrors) {
    const std::string bytes = ReadFile(temp->File("stored.zip"));
    const size_t end = find_end_record(bytes);
    const uint32_t cdOffset =
        little_endian::GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + end + 16);
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
        bool wide;
    };
    const Patch patches[] = {
        {"local header offset", cdOffset + 42, 0xFFFFFF00u, true},
        {"local header offset just past", cdOffset + 42, static_cast<uint32_t>(bytes.size()), true},
        {"compressed size", cdOffset + 20, 0x7FFFFFFFu, true},
        {"directory offset", end + 16, 0xFFFFFFF0u, true},
        {"directory size", end + 12, 0x00FFFFFFu, true},
        {"name length", cdOffset + 28, 0xFFFF, false},
        {"extra length", cdOffset + 30, 0x8000, false},
        {"entry signature", cdOffset, 0x12345678u, true},
        {"disk number", end + 4, 1, false},
    };
    for (const Patch& p : patches) {
        std::string patched = bytes;
        // Name length and extra length are neighbouring 16-bit fields at 28 and 30, so four bytes
        // written at 28 would change both.
        if (p.wide) {
            put32(patched, p.at, p.value);
        } else {
            put16(patched, p.at, static_cast<uint16_t>(p.value));
        }
        uint32_t error = 0;
        EXPECT_LT(exercise(patched, &error), 6) << p.what;
        EXPECT_NE(error, 0u) << p.what;
    }
}

TEST_F(ZipFixtures, DirectoryThatCannotEndIsStopped) {
    const std::string bytes = ReadFile(temp->File("stored.zip"));
    const size_t end = find_end_record(bytes);
    // More entries than the directory holds.
    std::string many = bytes;
    // Both counts are changed, since locate refuses an archive where they differ. After the 6 real
    // entries the offset equals the directory size while the count says that more follow, which
    // gives corrupted and not end_of_file.
    put16(many, end + 8, 0xFFFF);
    put16(many, end + 10, 0xFFFF);
    uint32_t error = 0;
    EXPECT_EQ(exercise(many, &error), 6);
    EXPECT_EQ(error, file_error::corrupted);
    // A directory that claims to start where the end record is.
    std::string self = bytes;
    const uint32_t size =
        little_endian::GetLe32(reinterpret_cast<const uint8_t*>(self.data()) + end + 12);
    // Offset end - 22 and size 22 add up to end, so locate accepts the record with a base of 0.
    // The 22 bytes in front of the end record are then too few for a 46-byte entry, and the
    // iterator fails on its first position.
    put32(self, end + 16, static_cast<uint32_t>(end) - 22);
    put32(self, end + 12, 22);
    (void)size;
    error = 0;
    EXPECT_EQ(exercise(self, &error), 0);
    EXPECT_NE(error, 0u);
}

TEST_F(ZipFixtures, EndRecordSearchWindow) {
    const std::string bytes = ReadFile(temp->File("stored.zip"));
    // Data after the archive within the search window.
    std::string trailing = bytes + std::string(60000, '\0');
    // The record now starts 60022 bytes before the end, within the 65535 that locate covers, and
    // is reached after dozens of overlapping chunks.
    EXPECT_EQ(exercise(trailing), 6);
    // Beyond it the end record is not found.
    uint32_t error = 0;
    EXPECT_EQ(exercise(bytes + std::string(70000, '\0'), &error), 0);
    EXPECT_EQ(error, file_error::corrupted);
    // An archive without entries and a file too short for one.
    std::string empty = std::string(2, 'x') + std::string("PK\x05\x06", 4) + std::string(18, '\0');
    error = 0;
    EXPECT_EQ(exercise(empty, &error), 0);
    EXPECT_EQ(error, file_error::corrupted);
    // These 23 bytes are enough to be searched, but the signature is at offset 0 and the window
    // starts at 1, so it is not found.
    memory_file tiny(std::string("PK\x05\x06", 4) + std::string(19, '\0'));
    zip_file tinyZip(&tiny);
    EXPECT_EQ(tinyZip.last_error().GetCode(), file_error::corrupted);
    EXPECT_EQ(tinyZip.list(), nullptr);
    EXPECT_EQ(tinyZip.last_error().GetCode(), file_error::corrupted);
}

TEST_F(ZipFixtures, RandomDamageNeverCrashes) {
    Sandbox local;
    WriteFile(local.File("a.txt"), "alpha alpha alpha alpha alpha\n");
    WriteFile(local.File("b.bin"), pseudo_random(700, 3));
    // The closing true makes the shell report success whatever zip did, so the count of 2 members
    // below is the real check of the archive.
    ASSERT_EQ(Shell("cd '" + local.path() +
                    "' && zip -q -9 -X s.zip a.txt b.bin && zip -q -0 -X "
                    "s.zip empty 2>/dev/null; true"),
              0);
    const std::string bytes = ReadFile(local.File("s.zip"));
    ASSERT_GT(bytes.size(), 100u);
    ASSERT_EQ(exercise(bytes), 2);
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % damaged.size();
            // The new byte can equal the old one and a position can be drawn twice, so a round may
            // leave the archive undamaged and its number of good members proves nothing. The fixed
            // seed makes a failing round repeatable.
            damaged[at] = static_cast<char>(rng() & 0xFF);
        }
        (void)exercise(damaged);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
