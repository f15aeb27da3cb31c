/*
 * Checks how strings share counted records and when a change gives a string a record of its own.
 * The record tests look through Access at which record a string holds and how many strings hold
 * it, and compare the text through U8. The other tests cover construction, aliases of the caller's
 * text, buffers open for writing and bogus text. Apart from the shared empty record, which has to
 * stay unchanged, the tests have no state in common.
 */
#include "toolkit/text/fx_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using Access = FXStringTestAccess;
using ToolkitTesting::U8;

TEST(FXStringRecords, EmptyStringsShareTheEmptyRecordUntilChanged) {
    FXString made;
    FXString fromNull(static_cast<const char16_t*>(nullptr));
    FXString fromNullCounted(static_cast<const char16_t*>(nullptr), 5);
    FXString fromNullBytes(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
    FXString cleared(u"text");
    cleared.clear();
    for (const FXString* s : {&made, &fromNull, &fromNullCounted, &fromNullBytes, &cleared}) {
        EXPECT_TRUE(Access::isSharedEmpty(*s));
        EXPECT_TRUE(s->empty());
        ASSERT_NE(s->text(), nullptr);
        EXPECT_EQ(s->text()[0], 0);
    }
    // The other strings point to the same empty record, so append must move made to a new one; the
    // checks on fromNull and cleared would fail if it wrote in place.
    made.append(u'x');
    EXPECT_FALSE(Access::isSharedEmpty(made));
    EXPECT_EQ(Access::count(made), 1);
    EXPECT_EQ(U8(made), "x");
    EXPECT_TRUE(fromNull.empty());
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(Access::isSharedEmpty(fromNull));
    // setEmpty gives a private empty record even from the shared one.
    fromNull.setEmpty();
    EXPECT_FALSE(Access::isSharedEmpty(fromNull));
    EXPECT_TRUE(fromNull.empty());
    EXPECT_TRUE(Access::isSharedEmpty(cleared));
}

TEST(FXStringRecords, AssigningTheSameRecordLeavesTheCount) {
    FXString a(u"shared");
    FXString b(a);
    EXPECT_EQ(Access::record(a), Access::record(b));
    EXPECT_EQ(Access::count(a), 2);
    // Neither this nor b = a changes which record is held, so the count stays 2. Later c gives up
    // its own record and joins, which makes 3.
    a = a;
    EXPECT_EQ(Access::count(a), 2);
    b = a;
    EXPECT_EQ(Access::count(a), 2);
    FXString c(u"other");
    c = a;
    EXPECT_EQ(Access::count(a), 3);
    EXPECT_EQ(Access::record(c), Access::record(a));
}

TEST(FXStringRecords, ChangingACopyLeavesTheOriginal) {
    FXString original(u"abc");
    const void* record = Access::record(original);
    {
        FXString copy(original);
        EXPECT_EQ(Access::count(original), 2);
        // The copy leaves the shared record here, which drops the original's count from 2 to 1.
        // That makes the original's record private again, so the append at the end can keep it.
        copy.append(u"def");
        EXPECT_NE(Access::record(copy), record);
        EXPECT_EQ(Access::count(copy), 1);
        EXPECT_EQ(Access::count(original), 1);
        EXPECT_EQ(U8(copy), "abcdef");
    }
    EXPECT_EQ(U8(original), "abc");
    EXPECT_EQ(Access::record(original), record);
    // A private record is changed in place.
    original.append(u'!');
    EXPECT_EQ(Access::record(original), record);
}

TEST(FXStringRecords, DetachModes) {
    // One detach and what it must leave. For a shared record DETACH_DISCARD decides whether the
    // text is carried into the new one; for a private record DETACH_CLEAR decides whether the text
    // is emptied in place. Each flag has no effect in the other case.
    struct Case {
        uint32_t mode;
        bool shared;
        const char* text;  // after detach
        bool sameRecord;   // the string kept its record
    };
    const Case cases[] = {
        {0, true, "abc", false},
        {0, false, "abc", true},
        {FXString::DETACH_DISCARD, true, "", false},
        {FXString::DETACH_DISCARD, false, "abc", true},
        {FXString::DETACH_CLEAR, true, "abc", false},
        {FXString::DETACH_CLEAR, false, "", true},
        {FXString::DETACH_DISCARD | FXString::DETACH_CLEAR, true, "", false},
        {FXString::DETACH_DISCARD | FXString::DETACH_CLEAR, false, "", true},
    };
    for (const Case& c : cases) {
        FXString s(u"abc");
        FXString other;
        if (c.shared) {
            other = s;
        }
        const void* record = Access::record(s);
        s.detach(c.mode);
        EXPECT_EQ(U8(s), c.text) << c.mode << " " << c.shared;
        EXPECT_EQ(Access::record(s) == record, c.sameRecord) << c.mode << " " << c.shared;
        EXPECT_EQ(Access::count(s), 1);
        if (c.shared) {
            EXPECT_EQ(U8(other), "abc");
            EXPECT_EQ(Access::count(other), 1);
        }
    }
}

TEST(FXStringRecords, WholeTextAssignmentsStartFromAnEmptyRecord) {
    FXString original(u"keep");
    FXString copy(original);
    copy = u"new";
    EXPECT_EQ(U8(original), "keep");
    EXPECT_EQ(U8(copy), "new");
    copy = icu::UnicodeString(u"unicode");
    EXPECT_EQ(U8(copy), "unicode");
    copy = u'z';
    EXPECT_EQ(U8(copy), "z");
    // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
    // upper ten bits, 0x3D, give 0xD83D and whose lower ten bits, 0x200, give 0xDE00.
    copy = UChar32{0x1F600};
    ASSERT_EQ(copy.length(), 2);
    EXPECT_EQ(copy[0], 0xD83D);
    EXPECT_EQ(copy[1], 0xDE00);
    copy = UChar32{0x110000};
    EXPECT_TRUE(copy.empty());
    copy.assign("bytes", "");
    EXPECT_EQ(U8(copy), "bytes");
    copy.assign("bytes", 3, "");
    EXPECT_EQ(U8(copy), "byt");
    copy = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(U8(original), "keep");
    // The string's own text assigned to itself.
    FXString self(u"itself");
    // The pointer leads into the string's own text, so an assignment that emptied the record
    // before reading it would lose the text.
    self = self.text();
    EXPECT_EQ(U8(self), "itself");
    self = self.unicodeString();
    EXPECT_EQ(U8(self), "itself");
}

TEST(FXStringConstruction, Forms) {
    EXPECT_EQ(U8(FXString(u'q')), "q");
    EXPECT_EQ(U8(FXString(10, u'-', 3)), "---");
    EXPECT_EQ(U8(FXString(u"abcdef", 4)), "abcd");
    EXPECT_EQ(U8(FXString(u"ab", u"cd")), "abcd");
    EXPECT_EQ(U8(FXString(u"ab", static_cast<const char16_t*>(nullptr))), "ab");
    EXPECT_EQ(U8(FXString(icu::UnicodeString(u"icu"))), "icu");
    // Wide characters keep their low 16 bits; no surrogate pairs are made.
    const wchar_t wide[] = {L'a', 0x20AC, 0x1F600, 0};
    FXString fromWide(wide);
    ASSERT_EQ(fromWide.length(), 3);
    EXPECT_EQ(fromWide[1], 0x20AC);
    EXPECT_EQ(fromWide[2], 0xF600);
    EXPECT_TRUE(FXString(static_cast<const wchar_t*>(nullptr)).empty());
}

TEST(FXStringConstruction, AliasesShareTheCallersText) {
    static const char16_t kFixed[] = u"fixed text";
    FXString alias(true, kFixed, 10);
    EXPECT_EQ(alias.data(), kFixed);
    EXPECT_EQ(alias.text(), kFixed);  // already terminated: no copy
    FXString copy(alias);
    copy.append(u'!');
    EXPECT_EQ(U8(copy), "fixed text!");
    EXPECT_EQ(alias.data(), kFixed);
    // An alias that is not terminated gets a copy of its own when asked for terminated text.
    FXString part(false, kFixed, 5);
    EXPECT_EQ(part.data(), kFixed);
    EXPECT_EQ(U8(FXString(part.text())), "fixed");
    char16_t buffer[16] = u"writable";
    // The text has 8 units in room for 16, so the appended unit goes into index 8 of the caller's
    // array rather than a new buffer.
    FXString writable(buffer, 8, 16);
    EXPECT_EQ(writable.data(), buffer);
    writable.append(u'!');
    EXPECT_EQ(writable.data(), buffer);
    EXPECT_EQ(buffer[8], u'!');
}

TEST(FXStringAccess, UnitsOutsideTheStringAre0xFFFF) {
    FXString s(u"ab");
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s.at(1), u'b');
    EXPECT_EQ(s[2], 0xFFFF);
    EXPECT_EQ(s.at(-1), 0xFFFF);
    EXPECT_EQ(FXString().at(0), 0xFFFF);
    EXPECT_EQ(s.length(), 2);
    EXPECT_FALSE(s.empty());
}

TEST(FXStringAccess, BufferOpenForWriting) {
    FXString s(u"abc");
    FXString shared(s);
    // Opening the buffer also separates s from shared, which keeps "abc". Until releaseBuffer the
    // string reads as empty and its pointers are null.
    char16_t* units = s.getBuffer(10);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.text(), nullptr);
    EXPECT_EQ(s.data(), nullptr);
    units[0] = u'x';
    units[1] = u'y';
    units[2] = 0;
    units[3] = u'z';
    s.releaseBuffer(-1);  // up to the first NUL
    EXPECT_EQ(U8(s), "xy");
    EXPECT_EQ(U8(shared), "abc");
    // Here -1 asks for no more room than there is. The x and y are still in the buffer, so writing
    // index 2 and releasing 3 units gives "xyw".
    units = s.getBuffer(-1);
    ASSERT_NE(units, nullptr);
    units[2] = u'w';
    s.releaseBuffer(3);
    EXPECT_EQ(U8(s), "xyw");
    s.releaseBuffer(1);  // no buffer open: nothing happens
    EXPECT_EQ(U8(s), "xyw");
    FXString empty;
    empty.releaseBuffer(1);
    EXPECT_TRUE(empty.empty());
}

TEST(FXStringAccess, TextIsTerminatedInPlace) {
    FXString s(u"abcdef");
    s.truncate(3);
    // After the cut the unit at index 3 may still be the old d, so text() has to put a NUL there
    // without moving the buffer.
    const char16_t* text = s.text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, s.data());
    EXPECT_EQ(text[3], 0);
    icu::UnicodeString& direct = s.unicodeString();
    direct.append(u"xyz");
    EXPECT_EQ(U8(s), "abcxyz");
}

TEST(FXStringAccess, BogusTextReadsAsNull) {
    FXString bogus;
    // If this wrote to the shared empty record, the FXString() below would be bogus too and would
    // compare equal.
    bogus.unicodeString().setToBogus();
    EXPECT_EQ(bogus.text(), nullptr);
    EXPECT_EQ(bogus.data(), nullptr);
    EXPECT_EQ(bogus.length(), 0);
    FXString other;
    other.unicodeString().setToBogus();
    EXPECT_TRUE(bogus == other);
    EXPECT_FALSE(bogus == FXString());
    EXPECT_FALSE(bogus == FXString(u"x"));
}

TEST(FXStringRecords, CopiesOnManyThreadsKeepTheCount) {
    FXString shared(u"shared between threads");
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            ++ready;
            // Spinning until all six threads have arrived makes their loops overlap, so that
            // updates of the count really contend.
            while (ready.load() < 6) {
            }
            for (int i = 0; i < 2000; ++i) {
                FXString copy(shared);
                FXString other;
                other = copy;
                if (i % 100 == 0) {
                    other.append(u'!');  // a private record of its own
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // All threads are joined, so their copies are gone and only shared holds the record. A lost
    // decrement would leave more than 1.
    EXPECT_EQ(Access::count(shared), 1);
    EXPECT_EQ(U8(shared), "shared between threads");
}

}  // namespace CORVALEN_UNIT
}  // namespace
