/*
 * Tests the catalog reader on the compiled catalog and on small catalogs built in memory. The
 * compiled one is compared entry by entry with the message table it should match, using a separate
 * decoder for the table's notation. Damaged and truncated catalogs must be refused with a reason
 * and without touching the caller's table. Load feeds each of these byte strings to
 * read_message_catalog.
 */
#include "common/catalog/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

std::string CompiledCatalog() {
    const char* dir = std::getenv("CORVALEN_BINARY_DIR");
    return TestSupport::ReadFile(std::string(dir ? dir : ".") + "/resources/dravo.msg");
}

std::string MessageTable() {
    const char* dir = std::getenv("CORVALEN_SOURCE_DIR");
    return TestSupport::ReadFile(std::string(dir ? dir : ".") + "/resources/messages.txt");
}

// Table entries point into area, so a Loaded has to stay in scope while its texts are compared.
struct Loaded {
    bool ok = false;
    const char* reason = nullptr;
    const char16_t* table[kCatalogMessageCount] = {};
    std::unique_ptr<char16_t[]> area;
};

// Serves the bytes as a file would, but all or nothing: a request past the end fails and consumes
// nothing. position never exceeds the size, so the subtraction cannot wrap.
void Load(const std::string& bytes, Loaded& out, uint32_t expected = kCatalogMessageCount) {
    size_t position = 0;
    CatalogReadAll reader = [&](void* buffer, uint32_t length) {
        if (bytes.size() - position < length)
            return false;
        std::memcpy(buffer, bytes.data() + position, length);
        position += length;
        return true;
    };
    out.ok = read_message_catalog(reader, out.table, expected, out.area, &out.reason);
}

// The table's own notation, read independently of the compiler: escapes here, UTF-8 to
// UTF-16 by ICU.
std::u16string Expected(const std::string& quoted) {
    std::string utf8;
    std::u16string result;
    auto flush = [&] {
        result += TestSupport::U16(utf8);
        utf8.clear();
    };
    // The bounds leave out the opening and closing quote.
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            utf8.push_back(quoted[i]);
            continue;
        }
        char e = quoted[++i];
        if (e == 'u') {
            flush();
            // Four hex digits give one UTF-16 unit directly, so a character beyond U+FFFF takes
            // two escapes, one for each surrogate.
            result.push_back(
                static_cast<char16_t>(std::stoul(quoted.substr(i + 1, 4), nullptr, 16)));
            // i stands on the u; four steps reach the last digit and the loop's own increment goes
            // past it.
            i += 4;
        } else {
            utf8.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        }
    }
    flush();
    return result;
}

TEST(MessageCatalog, CompiledCatalogAnswersEveryTableText) {
    Loaded catalog;
    Load(CompiledCatalog(), catalog);
    ASSERT_TRUE(catalog.ok) << catalog.reason;

    std::istringstream table(MessageTable());
    std::string line;
    bool listed[kCatalogMessageCount] = {};
    int texts = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        uint32_t n = std::stoul(line.substr(0, tab));
        ASSERT_LT(n, kCatalogMessageCount);
        listed[n] = true;
        std::string value = line.substr(tab + 1);
        // The field starts after the six characters of the prefix and the opening quote. For bytes
        // "abc", 11 characters long, substr(7, 3) gives abc.
        if (value.rfind("bytes ", 0) == 0) {
            // One field per entry in the table as it stands.
            std::string field = value.substr(7, value.size() - 8);
            EXPECT_STREQ(reinterpret_cast<const char*>(catalog.table[n]), field.c_str()) << n;
            continue;
        }
        EXPECT_EQ(std::u16string(catalog.table[n]), Expected(value)) << "message " << n;
        ++texts;
    }
    // A floor on the comparisons made, so that a table read as nearly empty does not pass for lack
    // of texts.
    EXPECT_GT(texts, 1000);
    for (uint32_t n = 0; n < kCatalogMessageCount; ++n) {
        // Numbers missing from the table still need a valid entry, which must be the empty text
        // rather than null.
        if (!listed[n]) {
            EXPECT_EQ(catalog.table[n][0], u'\0') << "unlisted message " << n;
        }
    }
}

TEST(MessageCatalog, KnownTexts) {
    Loaded catalog;
    Load(CompiledCatalog(), catalog);
    ASSERT_TRUE(catalog.ok);
    EXPECT_EQ(std::u16string(catalog.table[1822]), u"Error reading the file.");
    EXPECT_EQ(std::u16string(catalog.table[517]), u" bytes");
    EXPECT_EQ(std::u16string(catalog.table[2344]), u"\tClose\tClose Window");
    EXPECT_EQ(std::u16string(catalog.table[60]), u"AliceBlue");
    EXPECT_EQ(std::u16string(catalog.table[2398]), u"YellowGreen");
    EXPECT_STREQ(reinterpret_cast<const char*>(catalog.table[447]), "windows-850");
    EXPECT_STREQ(reinterpret_cast<const char*>(catalog.table[449]), "iso-8859-1");
    // This entry holds its number as 8-bit digits, hence the cast before atoi.
    EXPECT_EQ(std::atoi(reinterpret_cast<const char*>(catalog.table[1242])), 1);
}

// A catalog of three messages, with its parts at known places.
std::string SmallCatalog(uint32_t count, uint32_t size, std::initializer_list<uint32_t> offsets,
                         const std::u16string& area) {
    // The count and size are written as given, not derived from the offsets and area, so a caller
    // can build a catalog whose header contradicts its contents.
    std::string bytes(8, '\0');
    catalog_format::PutLe32(reinterpret_cast<uint8_t*>(bytes.data()), count);
    catalog_format::PutLe32(reinterpret_cast<uint8_t*>(bytes.data()) + 4, size);
    for (uint32_t offset : offsets) {
        uint8_t le[4];
        catalog_format::PutLe32(le, offset);
        bytes.append(reinterpret_cast<char*>(le), 4);
    }
    bytes.append(reinterpret_cast<const char*>(area.data()), area.size() * 2);
    return bytes;
}

TEST(MessageCatalog, OffsetsInAnyOrderAndShared) {
    // The explicit length keeps the embedded terminators; without it the string would end after
    // "one". The area is 8 units, or 16 bytes, with "two" at byte 8.
    std::u16string area(u"one\0two\0", 8);
    Loaded catalog;
    Load(SmallCatalog(3, 16, {8, 0, 8}, area), catalog, 3);
    ASSERT_TRUE(catalog.ok) << catalog.reason;
    EXPECT_EQ(std::u16string(catalog.table[0]), u"two");
    EXPECT_EQ(std::u16string(catalog.table[1]), u"one");
    // Compares pointers, not texts: two messages with the same offset share one string.
    EXPECT_EQ(catalog.table[0], catalog.table[2]);
}

TEST(MessageCatalog, DamagedCatalogsAreRefused) {
    std::u16string area(u"one\0two\0", 8);
    // Each case breaks one rule of a three-message catalog. Offset 16 is just past a 16-byte area,
    // size 18 asks for two bytes more than are there, and size 14 ends the area on the o of "two"
    // instead of a terminator.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong count", SmallCatalog(2, 16, {0, 8}, area)},
        {"offset at the end", SmallCatalog(3, 16, {0, 16, 8}, area)},
        {"offset far out", SmallCatalog(3, 16, {0, 0xFFFFFFF0u, 8}, area)},
        {"odd offset", SmallCatalog(3, 16, {0, 3, 8}, area)},
        {"area larger than the file", SmallCatalog(3, 18, {0, 8, 8}, area)},
        {"area without terminator", SmallCatalog(3, 14, {0, 8, 8}, area.substr(0, 7))},
        {"empty area", SmallCatalog(3, 0, {0, 0, 0}, u"")},
        {"odd area size", SmallCatalog(3, 15, {0, 8, 8}, area)},
        {"absurd area size", SmallCatalog(3, 0xFFFFFFFEu, {0, 8, 8}, area)},
    };
    for (const Case& c : cases) {
        Loaded catalog;
        // A marker that shows whether a refused load wrote to the table.
        catalog.table[0] = u"untouched";
        Load(c.bytes, catalog, 3);
        EXPECT_FALSE(catalog.ok) << c.what;
        EXPECT_NE(catalog.reason, nullptr) << c.what;
        EXPECT_EQ(std::u16string(catalog.table[0]), u"untouched") << c.what;
    }
    // Every cut of the real catalog is refused.
    std::string real = CompiledCatalog();
    // The cuts fall before and inside the header, right after it, inside the offset table, at its
    // end (8 + 4 * 2400 = 9608), and within the last unit of the string area.
    for (size_t cut : {size_t(0), size_t(4), size_t(8), size_t(100), size_t(8 + 4 * 2400),
                       real.size() - 2, real.size() - 1}) {
        Loaded catalog;
        Load(real.substr(0, cut), catalog);
        EXPECT_FALSE(catalog.ok) << cut;
    }
    // 2399 messages where 2400 are expected.
    std::string fewer = real;
    // Only the count changes, so the refusal comes from comparing it with the expected number,
    // before any offset is read.
    catalog_format::PutLe32(reinterpret_cast<uint8_t*>(fewer.data()), 2399);
    Loaded catalog;
    Load(fewer, catalog);
    EXPECT_FALSE(catalog.ok);
}

}  // namespace CORVALEN_UNIT
}  // namespace
