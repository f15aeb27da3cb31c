// $LogFile restart pages built by hand into an mkntfs image's log clusters, and what the first
// write of a mount leaves of them: the "NTFS" client's LSNs cleared and the page written back
// with a fresh update sequence, nothing else touched, nothing more on a second write; logs
// this code cannot read refused before anything changes. Checked byte for byte, by
// ntfsrecover and by ntfs-3g mounting the result.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_log_file.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

struct Client {
    uint64_t oldest = 0x2000;
    uint64_t restart = 0x1800;
    std::u16string name = u"NTFS";
    uint32_t nameLength = 8;
    uint16_t previous = 0xFFFF;
    uint16_t next = 0xFFFF;
};

// A restart page as the layouts give it; defaults: a sound version 1.1 page of 4096 bytes
// with one client "NTFS" in use.
struct Page {
    uint32_t magic = ntfs::restart::kRstr;
    uint16_t major = 1;
    uint16_t minor = 1;
    uint32_t systemPage = 4096;
    uint32_t logPage = 4096;
    uint16_t usaOffset = 30;
    uint16_t areaOffset = 48;
    uint64_t currentLsn = 0x1000;
    uint16_t firstFree = 0xFFFF;
    uint16_t firstInUse = 0;
    uint16_t areaFlags = 0;
    uint64_t fileSize = 0;  // 0: the log's size
    int sequenceBitsError = 0;
    uint16_t clientArrayOffset = 64;
    std::vector<Client> clients = {Client{}};
};

uint32_t BitLength(uint64_t v) {
    uint32_t n = 0;
    for (; v != 0; v >>= 1) {
        ++n;
    }
    return n;
}

// The page unprotected (as written before protection) and protected (as on disk).
std::vector<uint8_t> Build(const Page& p, uint64_t logSize) {
    std::vector<uint8_t> b(p.systemPage, 0);
    uint8_t* d = b.data();
    ntfs::Put<uint32_t>(d, ntfs::restart::kMagic, p.magic);
    ntfs::Put<uint16_t>(d, ntfs::restart::kUsaOffset, p.usaOffset);
    ntfs::Put<uint16_t>(d, ntfs::restart::kUsaCount, static_cast<uint16_t>(p.systemPage / 512 + 1));
    ntfs::Put<uint32_t>(d, ntfs::restart::kSystemPageSize, p.systemPage);
    ntfs::Put<uint32_t>(d, ntfs::restart::kLogPageSize, p.logPage);
    ntfs::Put<uint16_t>(d, ntfs::restart::kRestartOffset, p.areaOffset);
    ntfs::Put<uint16_t>(d, ntfs::restart::kMinorVersion, p.minor);
    ntfs::Put<uint16_t>(d, ntfs::restart::kMajorVersion, p.major);
    ntfs::Put<uint16_t>(d, p.usaOffset, 4);
    uint8_t* a = d + p.areaOffset;
    const uint64_t fileSize = p.fileSize != 0 ? p.fileSize : logSize;
    const uint16_t n = static_cast<uint16_t>(p.clients.size());
    ntfs::Put<uint64_t>(a, ntfs::restartarea::kCurrentLsn, p.currentLsn);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kLogClients, n);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kFirstFree, p.firstFree);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kFirstInUse, p.firstInUse);
    ntfs::Put<uint16_t>(a, 14, p.areaFlags);
    ntfs::Put<uint32_t>(a, ntfs::restartarea::kSequenceBits,
                        67 - BitLength(fileSize) + p.sequenceBitsError);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kLength,
                        static_cast<uint16_t>(p.clientArrayOffset + 160 * n));
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kClientArrayOffset, p.clientArrayOffset);
    ntfs::Put<uint64_t>(a, ntfs::restartarea::kFileSize, fileSize);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kRecordHeaderLength, 0x30);
    ntfs::Put<uint16_t>(a, ntfs::restartarea::kPageDataOffset, 0x40);
    for (uint16_t i = 0; i < n; ++i) {
        const Client& c = p.clients[i];
        uint8_t* r = a + p.clientArrayOffset + 160 * i;
        ntfs::Put<uint64_t>(r, ntfs::logclient::kOldestLsn, c.oldest);
        ntfs::Put<uint64_t>(r, ntfs::logclient::kRestartLsn, c.restart);
        ntfs::Put<uint16_t>(r, ntfs::logclient::kPrevious, c.previous);
        ntfs::Put<uint16_t>(r, ntfs::logclient::kNext, c.next);
        ntfs::Put<uint32_t>(r, ntfs::logclient::kNameLength, c.nameLength);
        std::memcpy(r + ntfs::logclient::kName, c.name.data(), 2 * c.name.size());
    }
    return b;
}

std::vector<uint8_t> Protected(std::vector<uint8_t> page) {
    ntfs::ProtectUpdateSequence(page.data());
    return page;
}

class NtfsLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(16 << 20, "-c 4096");
        std::string out;
        ASSERT_EQ(image->Fill("head -c 5000 /dev/urandom > data\nstat -c %i data\n", &out), 0)
            << out;
        std::istringstream(out) >> dataRecord;
        ASSERT_GT(dataRecord, 0u);
        for (const NtfsTesting::DumpedAttribute& d : image->Attributes(ntfs::kLogFileRecord)) {
            if (d.type == ntfs::kData) {
                ASSERT_EQ(d.runs.size(), 1u);
                logStart = static_cast<uint64_t>(d.runs[0].lcn) * 4096;
                logSize = d.dataSize;
            }
        }
        ASSERT_GT(logSize, 65536u);
    }

    void Place(uint64_t position, const std::vector<uint8_t>& bytes) {
        image->Patch(logStart + position, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> LogBytes(uint64_t position, uint32_t count) {
        const std::string all = image->Bytes();
        return std::vector<uint8_t>(
            all.begin() + static_cast<std::ptrdiff_t>(logStart + position),
            all.begin() + static_cast<std::ptrdiff_t>(logStart + position + count));
    }
    // One write through the driver; its error code.
    uint32_t WriteOnce() {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        EXPECT_NE(driver, nullptr);
        if (driver == nullptr) {
            return ~0u;
        }
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        const uint32_t code = CodeOf([&] { (void)stream->Write(0, 4, "abcd"); });
        if (code == 0) {
            // A second write in the same mount does not look at the log again.
            EXPECT_TRUE(driver->log_reset());
            EXPECT_EQ(CodeOf([&] { (void)stream->Write(4, 4, "efgh"); }), 0u);
        }
        return code;
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t dataRecord = 0, logStart = 0, logSize = 0;
};

// What a reset page must look like: the built page with the NTFS client's LSNs cleared, the
// current LSN as given and the update sequence number raised twice.
std::vector<uint8_t> ResetForm(const Page& p, uint64_t logSize, uint64_t currentLsn) {
    Page q = p;
    q.currentLsn = currentLsn;
    for (Client& c : q.clients) {
        if (c.name == u"NTFS" && c.nameLength == 8) {
            c.oldest = 0;
            c.restart = 0;
        }
    }
    std::vector<uint8_t> b = Build(q, logSize);
    ntfs::Put<uint16_t>(b.data(), q.usaOffset, 6);
    return Protected(b);
}

TEST_F(NtfsLogFileTest, TheFirstWriteResetsTheRestartPagesAsLaidDown) {
    struct Case {
        const char* name;
        std::map<uint64_t, Page> pages;        // at log positions
        std::map<uint64_t, uint64_t> resetTo;  // positions reset, with their current LSN
        std::vector<uint64_t> rcrd;            // positions holding "RCRD" pages
    };
    Page two;
    two.clients = {Client{0x5000, 0, u"Other", 10, 0xFFFF, 1},
                   Client{0x2000, 0x1800, u"NTFS", 8, 0, 0xFFFF}};
    Page oldFormat;
    oldFormat.minor = 0;
    oldFormat.clientArrayOffset = 40;
    Page bothZero;
    bothZero.clients = {Client{0, 0}};
    Page longName;
    longName.clients = {Client{0x2000, 0x1800, u"NTFSx", 10}};
    Page restartZero;
    restartZero.clients = {Client{0x3000, 0}};
    Page clean;
    clean.areaFlags = 2;
    const std::vector<Case> cases = {
        {"pages at 0 and 4096", {{0, Page{}}, {4096, Page{}}}, {{0, 0x1800}, {4096, 0x1800}}, {}},
        // The second search starts at 4096 and stops at the log record page there.
        {"a log record page at 4096", {{0, Page{}}, {16384, Page{}}}, {{0, 0x1800}}, {4096}},
        {"the NTFS client second in use", {{0, two}}, {{0, 0x1800}}, {}},
        {"version 1.0, clients at 40", {{0, oldFormat}}, {{0, 0x1800}}, {}},
        {"both LSNs zero", {{0, bothZero}}, {}, {}},
        {"a name of 10 bytes", {{0, longName}}, {}, {}},
        // The smaller LSN is 0: it does not become the current LSN.
        {"restart LSN zero", {{0, restartZero}}, {{0, 0x1000}}, {}},
        {"marked clean", {{0, clean}}, {{0, 0x1800}}, {}},
    };
    const std::string pristine = image->Bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->Patch(0, pristine);
        for (const auto& [at, page] : c.pages) {
            Place(at, Protected(Build(page, logSize)));
        }
        for (uint64_t at : c.rcrd) {
            std::vector<uint8_t> rcrd(4096, 0);
            ntfs::Put<uint32_t>(rcrd.data(), 0, ntfs::restart::kRcrd);
            Place(at, rcrd);
        }
        const std::vector<uint8_t> before = LogBytes(0, 65536);
        ASSERT_EQ(WriteOnce(), 0u);
        std::vector<uint8_t> expected = before;
        for (const auto& [at, lsn] : c.resetTo) {
            const std::vector<uint8_t> form = ResetForm(c.pages.at(at), logSize, lsn);
            std::copy(form.begin(), form.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const std::vector<uint8_t> after = LogBytes(0, 65536);
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] != expected[i]) {
                ADD_FAILURE() << "log byte " << i << " is " << int{after[i]} << ", not "
                              << int{expected[i]};
                break;
            }
        }
        // A second mount's write changes nothing in the log.
        ASSERT_EQ(WriteOnce(), 0u);
        EXPECT_TRUE(LogBytes(0, 65536) == after);
        std::string out;
        EXPECT_EQ(image->Fix(&out), 0) << out;
    }
}

TEST_F(NtfsLogFileTest, NtfsrecoverAndNtfs3gReadTheResetLog) {
    CORVALEN_REQUIRE_TOOL("ntfsrecover");
    Page clean;
    clean.areaFlags = 2;
    Place(0, Protected(Build(clean, logSize)));
    Place(4096, Protected(Build(clean, logSize)));
    ASSERT_EQ(WriteOnce(), 0u);
    std::string out;
    (void)TestSupport::Shell("ntfsrecover -n -v '" + image->path() + "' 2>&1", &out);
    // Both pages: the current LSN is the smaller client LSN, both client LSNs are gone, the
    // update sequence number went from 5 to 7.
    for (const char* line :
         {"current_lsn            0000000000001800", "oldest_lsn             0000000000000000",
          "client_restart_lsn     0000000000000000", "usn                    0007",
          "Volume is clean"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(out.find("0000000000002000"), std::string::npos) << out;
    // ntfs-3g mounts the volume without a word about its log.
    EXPECT_EQ(image->Fill("cat data > /dev/null\n", &out), 0) << out;
    EXPECT_EQ(out.find("LogFile"), std::string::npos) << out;
}

TEST_F(NtfsLogFileTest, ALogThisCodeCannotReadIsNeverWrittenOver) {
    Page v2;
    v2.major = 2;
    v2.minor = 0;
    Page huge;
    huge.systemPage = 4096;
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
    };
    std::vector<uint8_t> hugePage = Protected(Build(huge, logSize));
    // A header naming a page of 128 KiB: never read on, and the page is not believed.
    ntfs::Put<uint32_t>(hugePage.data(), ntfs::restart::kSystemPageSize, 131072);
    Page badHeader;
    badHeader.logPage = 511;
    const std::vector<Case> cases = {
        {"major version 2", Protected(Build(v2, logSize))},
        {"a page of 128 KiB", hugePage},
        {"a header failing its checks", Protected(Build(badHeader, logSize))},
    };
    const std::string pristine = image->Bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->Patch(0, pristine);
        Place(0, c.page);
        const std::string before = image->Bytes();
        EXPECT_EQ(WriteOnce(), 0x4000cu);
        EXPECT_TRUE(image->Bytes() == before);
    }
    // A "CHKD" page whose area is not sound is taken as it is and left alone; writes go on.
    image->Patch(0, pristine);
    Page chkd;
    chkd.magic = ntfs::restart::kChkd;
    chkd.sequenceBitsError = 1;
    Place(0, Protected(Build(chkd, logSize)));
    const std::vector<uint8_t> before = LogBytes(0, 8192);
    EXPECT_EQ(WriteOnce(), 0u);
    EXPECT_TRUE(LogBytes(0, 8192) == before);
}

// A page the search takes although its update sequence array is not sound (read as it lies)
// cannot be protected again, so it cannot be written back: its client's LSNs would stay to be
// replayed over the changes to come, so none starts and the volume is as it was.
TEST_F(NtfsLogFileTest, APageThatCannotBeWrittenBackStopsTheChange) {
    const std::string pristine = image->Bytes();
    for (const uint16_t count : {uint16_t{0}, uint16_t{64}}) {
        SCOPED_TRACE(count);
        image->Patch(0, pristine);
        std::vector<uint8_t> page = Protected(Build(Page{}, logSize));
        ntfs::Put<uint16_t>(page.data(), ntfs::restart::kUsaCount, count);
        Place(0, page);
        const std::string before = image->Bytes();
        EXPECT_EQ(WriteOnce(), 0x4000du);
        EXPECT_TRUE(image->Bytes() == before);
    }
}

TEST_F(NtfsLogFileTest, TheLogAsAFile) {
    Place(4096, Protected(Build(Page{}, logSize)));
    const std::vector<uint8_t> want = LogBytes(4000, 200);
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::LogFile log(*driver);
    ASSERT_TRUE(log.ok());
    EXPECT_EQ(log.size(), static_cast<int64_t>(logSize));
    std::vector<uint8_t> got(200);
    uint32_t n = 0;
    EXPECT_EQ(log.seek(4000), 4000);
    log.read(got.data(), 200, n);
    EXPECT_EQ(n, 200u);
    EXPECT_TRUE(got == want);
    EXPECT_EQ(log.seek_relative(-200), 4000);
    // At the end: nothing read, no error; past it: 0x40002.
    EXPECT_EQ(log.seek_from_end(-10), static_cast<int64_t>(logSize) - 10);
    log.read(got.data(), 200, n);
    EXPECT_EQ(n, 10u);
    log.read(got.data(), 200, n);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(log.ok());
    (void)log.seek(static_cast<int64_t>(logSize) + 1);
    log.read(got.data(), 200, n);
    EXPECT_EQ(log.last_error().GetCode(), 0x40002u);
    // Nothing more happens once an error is set.
    EXPECT_EQ(log.seek(0), static_cast<int64_t>(logSize) + 1);
    log.clear_error();
    log.lock_shared(0, 1, false);
    EXPECT_EQ(log.last_error().GetCode(), 0x4000eu);
    log.clear_error();
    // The search: the page at 4096 only (nothing at 0, 512, 1024 or 2048).
    uint64_t position = 0;
    std::vector<uint8_t> page;
    uint32_t size = 0;
    ASSERT_TRUE(ntfs::FindNextRestartPage(log, position, page, size));
    EXPECT_EQ(position, 4096u);
    EXPECT_EQ(size, 4096u);
    std::vector<uint8_t> unprotected = Build(Page{}, logSize);
    ntfs::Put<uint16_t>(unprotected.data(), 30, 5);  // the number the page was protected with
    EXPECT_TRUE(page == unprotected);
}

TEST(NtfsLogChecks, RestartPageChecks) {
    constexpr uint64_t kSize = 0x400000;
    struct Case {
        const char* name;
        Page page;
        uint64_t position;
        bool header, area, lists;
    };
    std::vector<Case> cases;
    cases.push_back({"sound", Page{}, 0, true, true, true});
    cases.push_back({"at its page size", Page{}, 4096, true, true, true});
    cases.push_back({"at another place", Page{}, 8192, false, true, true});
    Page p;
    p.logPage = 511;
    cases.push_back({"log page 511", p, 0, false, true, true});
    p = Page{};
    p.systemPage = 4096 + 512;
    cases.push_back({"system page not a power of two", p, 0, false, true, true});
    p = Page{};
    p.major = 2;
    // Not version 1.1 either: its clients are looked for at 40.
    cases.push_back({"major version 2", p, 0, false, true, false});
    p = Page{};
    p.areaOffset = 52;
    cases.push_back({"area offset not a multiple of 8", p, 0, false, true, true});
    p = Page{};
    p.areaOffset = 40;  // below 30 + 2 * 9
    cases.push_back({"area over the update sequence", p, 0, false, true, true});
    p = Page{};
    p.sequenceBitsError = 1;
    cases.push_back({"sequence bits 45 for 4 MiB", p, 0, true, false, true});
    p = Page{};
    p.firstInUse = 1;
    cases.push_back({"first in use past the clients", p, 0, true, false, false});
    p = Page{};
    p.clientArrayOffset = 60;
    cases.push_back({"client array not a multiple of 8", p, 0, true, false, true});
    p = Page{};
    p.clients[0].previous = 0;
    cases.push_back({"head with a previous client", p, 0, true, true, false});
    p = Page{};
    p.clients = {Client{}, Client{}};
    p.clients[0].next = 1;
    p.clients[1].previous = 0;
    p.clients[1].next = 0;  // back to the first: a loop
    cases.push_back({"a list that loops", p, 0, true, true, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = Build(c.page, kSize);
        b.resize(std::max<size_t>(b.size(), 1024), 0);
        EXPECT_EQ(ntfs::CheckRestartPageHeader(b.data(), c.position), c.header);
        EXPECT_EQ(ntfs::CheckRestartArea(b.data()), c.area);
        if (c.area || c.page.firstInUse != 0) {
            EXPECT_EQ(ntfs::CheckClientLists(b.data(), false), c.lists);
        }
    }
    // 0x400000 has 23 bits: 44 sequence bits.
    std::vector<uint8_t> b = Build(Page{}, kSize);
    EXPECT_EQ(ntfs::Get<uint32_t>(b.data() + 48, ntfs::restartarea::kSequenceBits), 44u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
