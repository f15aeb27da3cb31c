/*
 * Tests how Common::Error behaves as a counted handle on an ErrorRecord: how records are built,
 * how causes link them into chains, and how a chain is written to bytes and read back. Many tests
 * compare record pointers and reference counts, since copies share one record until a change has
 * to clone it. Records with their own operation table count their frees in gFreed, which a test
 * sets to zero before it relies on it. The binary tests start from a hand-made two-record sample,
 * then cut or damage it and check how many records survive.
 */
#include "common/error.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

using Common::Error;
using Common::ErrorRecord;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kTag = 0x1122334455667788ull;

// Serialize hands over a buffer that the caller must release with free, and reports its size
// through the second argument. The bytes are copied into a vector first so that tests can compare
// and alter them freely.
Bytes Serialized(const Error& error) {
    size_t length = 0;
    uint8_t* data = Error::Serialize(error, length);
    EXPECT_NE(data, nullptr);
    Bytes bytes(data, data + length);
    std::free(data);
    return bytes;
}

Error FromBytes(const Bytes& bytes) {
    return Error::Deserialize(bytes.data(), bytes.size());
}

// Walks the chain through handles, so each step holds a reference to the record it looks at. An
// empty error has length 0, and a cycle would keep this loop running forever.
int ChainLength(const Error& error) {
    int length = 0;
    for (Error e = error; e; e = e.GetCause()) {
        ++length;
    }
    return length;
}

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
// The terminating zero is copied too, because names and texts in the binary form end with one. An
// empty string therefore still adds one byte.
void Append(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// A record kind of the test's own that counts how often its records are freed.
int gFreed = 0;
// The records come from calloc in CountingError, so free is the matching release. Counting here
// shows both a leak (count too low) and a double release (count too high).
void CountingFree(ErrorRecord* record) {
    ++gFreed;
    std::free(record);
}
// A null result stands for a clone that failed, which lets a test drive SetCause down its failure
// path without exhausting memory.
ErrorRecord* NoClone(const ErrorRecord*) {
    return nullptr;
}
void EmptyMessage(const ErrorRecord*, UString& out) {
    out.clear();
}
uint64_t NoNumber(const ErrorRecord*, const char*) {
    return 0;
}
const char* NoText(const ErrorRecord*, const char*) {
    return nullptr;
}
const char16_t* NoWide(const ErrorRecord*, const char*) {
    return nullptr;
}
const char* NoNames(const ErrorRecord*) {
    return "";
}
// The entries are matched to the table's members by position. Their signatures all differ, so two
// swapped entries would not compile.
const Common::ErrorRecordOps kCountingOps = {CountingFree, NoClone, EmptyMessage, NoNumber,
                                             NoText,       NoWide,  NoNames};

// The count goes from 1 (the creator's reference) to 2 when the handle is built, and back to 1 on
// ReleaseRecord, so the returned handle is the sole owner. Releasing before the handle exists
// would free the record too early. The calloc leaves the cause null and the tag 0.
Error CountingError(uint32_t code) {
    auto* record = static_cast<ErrorRecord*>(std::calloc(1, sizeof(ErrorRecord)));
    record->count = 1;
    record->code = code;
    record->ops = &kCountingOps;
    record->size = sizeof(ErrorRecord);
    Error error(record);  // takes its own reference
    Error::ReleaseRecord(record);
    return error;
}

TEST(ErrorTest, CodeZeroGivesTheEmptyError) {
    // Code 0 means no error, whichever constructor is used, so a text given with it is dropped.
    for (const Error& error : {Error(kTag, 0), Error(kTag, 0, "text"), Error(kTag, 0, u"text")}) {
        EXPECT_TRUE(error.IsEmpty());
        EXPECT_EQ(error.GetCode(), 0u);
        EXPECT_EQ(error.GetMessage(), u"");
        EXPECT_STREQ(error.GetFieldNames(), "");
        EXPECT_TRUE(error.GetCause().IsEmpty());
    }
}

TEST(ErrorTest, TextRecordsKeepCodeTagAndMessage) {
    // A lone 0xE9 at the end is not valid UTF-8, so the expected U+00E9 proves that narrow text is
    // widened and not decoded.
    Error narrow(kTag, 7, "caf\xe9");  // bytes are widened one by one
    EXPECT_EQ(narrow.GetCode(), 7u);
    EXPECT_EQ(narrow.GetTag(), kTag);
    EXPECT_EQ(narrow.GetMessage(), u"caf\u00e9");
    Error wide(kTag, 8, u"\u20ac \U0001F600");
    EXPECT_EQ(wide.GetMessage(), u"\u20ac \U0001F600");
    Error fromString(kTag, 9, UString(u"abc"));
    EXPECT_EQ(fromString.GetMessage(), u"abc");
    // The cast selects the narrow-text constructor. Emptiness depends on the code alone: a null
    // text still makes a record, with an empty message.
    Error noText(kTag, 10, static_cast<const char*>(nullptr));
    EXPECT_EQ(noText.GetCode(), 10u);
    EXPECT_EQ(noText.GetMessage(), u"");
    Error plain(kTag, 11);
    EXPECT_EQ(plain.GetMessage(), u"");
    // A missing number field reads as 0 and a missing text field as null, so a caller cannot tell
    // a missing number from a stored 0.
    EXPECT_EQ(plain.GetNumberField("code"), 0u);
    EXPECT_EQ(plain.GetTextField("code"), nullptr);
}

TEST(ErrorTest, SystemRecordCarriesTheErrorNumber) {
    Error error = Error::System(ENOENT);
    EXPECT_EQ(error.GetCode(), Common::kSystemErrorCode);
    EXPECT_EQ(error.GetTag(), Common::kSystemErrorTag);
    EXPECT_EQ(error.GetNumberField("code"), static_cast<uint64_t>(ENOENT));
    // Field names are matched with regard to case.
    EXPECT_EQ(error.GetNumberField("Code"), 0u);
    EXPECT_STREQ(error.GetFieldNames(), "code");
    std::string expected = std::strerror(ENOENT);
    EXPECT_EQ(error.GetMessage(), TestSupport::U16(expected));

    // A shared system record is copied with its number when it gets a cause.
    Error copy = error;
    // Until this call both handles share one record. Changing it in place would give the original
    // a cause too, so the copy must move to a clone that keeps the number.
    copy.SetCause(Error(kTag, 6));
    EXPECT_NE(copy.GetRecord(), error.GetRecord());
    EXPECT_EQ(copy.GetNumberField("code"), static_cast<uint64_t>(ENOENT));
    EXPECT_EQ(copy.GetMessage(), error.GetMessage());
    EXPECT_TRUE(error.GetCause().IsEmpty());

    Error outer(kTag, 5, "open failed");
    outer.SetSystemCause(EACCES);
    EXPECT_EQ(outer.GetCause().GetNumberField("code"), static_cast<uint64_t>(EACCES));
}

TEST(ErrorTest, SetCauseOnEmptyErrorTakesTheCause) {
    Error cause(kTag, 3, "cause");
    Error error;
    error.SetCause(cause);
    // An empty error has no record to hang a cause on, so it becomes a handle on the cause's own
    // record.
    EXPECT_EQ(error.GetRecord(), cause.GetRecord());
}

TEST(ErrorTest, SetCauseClonesASharedRecord) {
    Error original(kTag, 1, "first");
    original.SetCause(Error(kTag, 2, "old cause"));
    Error shared = original;
    shared.SetCause(Error(kTag, 3, "new cause"));

    EXPECT_NE(shared.GetRecord(), original.GetRecord());
    EXPECT_EQ(shared.GetMessage(), u"first");
    EXPECT_EQ(shared.GetCause().GetCode(), 3u);
    EXPECT_EQ(original.GetCause().GetCode(), 2u);
    EXPECT_EQ(original.GetCause().GetMessage(), u"old cause");
    // The clone took over the second handle, so the first record must be back to one reference. A
    // count of 2 here would mean a leak.
    EXPECT_EQ(original.GetRecord()->count, 1);

    // An unshared record changes in place and lets go of its old cause.
    gFreed = 0;
    Error owner(kTag, 4);
    // The temporary handle is gone after this statement, which leaves the owner's record with the
    // only reference to cause 40. Replacing that cause below must then free it exactly once.
    owner.SetCause(CountingError(40));
    const ErrorRecord* before = owner.GetRecord();
    owner.SetCause(Error(kTag, 41));
    EXPECT_EQ(owner.GetRecord(), before);
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(owner.GetCause().GetCode(), 41u);
}

TEST(ErrorTest, SetCauseWithFailedCloneLeavesTheErrorUnchanged) {
    gFreed = 0;
    {
        // The inner scope ends both handles before the final check, where one shared record must
        // have been freed once, not twice.
        Error error = CountingError(50);
        Error other = error;  // shared, and the counting kind cannot clone
        Error cause(kTag, 51);
        error.SetCause(cause);
        EXPECT_EQ(error.GetRecord(), other.GetRecord());
        EXPECT_TRUE(error.GetCause().IsEmpty());
        // A failed SetCause must also give back any reference it took on the new cause.
        EXPECT_EQ(cause.GetRecord()->count, 1);
    }
    EXPECT_EQ(gFreed, 1);
}

TEST(ErrorTest, SelfCauseMakesNoCycle) {
    Error error(kTag, 1, "x");
    // A record that was its own cause would hold a reference to itself and never be freed. The
    // expected result is two records, an outer one and its cause, both with the message "x".
    error.SetCause(error);
    EXPECT_EQ(ChainLength(error), 2);
    EXPECT_EQ(error.GetCause().GetMessage(), u"x");
}

TEST(ErrorTest, OutOfMemoryRecordIsSharedAndNeverChanged) {
    const ErrorRecord* oom = ErrorRecord::OutOfMemory();
    EXPECT_EQ(oom->code, Common::kOutOfMemoryCode);
    EXPECT_EQ(oom->tag, 0u);
    EXPECT_EQ(oom->cause, nullptr);
    // The count is read, not assumed to be 1, because other holders may have references to this
    // shared record.
    int32_t base = oom->count;
    {
        Error error(oom);
        Error copy = error;
        EXPECT_EQ(copy.GetCode(), 0xfff2u);
        // The clone gets the cause, while the shared record must keep a null one; otherwise every
        // later user of it would see cause 9.
        error.SetCause(Error(kTag, 9));
        EXPECT_EQ(error.GetCode(), 0xfff2u);
        EXPECT_EQ(error.GetCause().GetCode(), 9u);
        EXPECT_EQ(oom->cause, nullptr);
    }
    EXPECT_EQ(oom->count, base);
}

TEST(ErrorTest, ReleasingAChainFreesEveryRecord) {
    gFreed = 0;
    {
        Error chain = CountingError(1);
        Error middle = CountingError(2);
        // This must come before the middle record is shared with the chain. Counting records
        // cannot be cloned, so a later SetCause on the shared record would change nothing.
        middle.SetCause(CountingError(3));
        chain.SetCause(middle);
        // Dropping this handle frees nothing, since the first record still holds the middle one.
        // All three go only when the chain itself leaves the scope.
        middle = Error();
        EXPECT_EQ(ChainLength(chain), 3);
        EXPECT_EQ(gFreed, 0);
    }
    EXPECT_EQ(gFreed, 3);

    // Long chains are released without recursion.
    Error longChain;
    for (int i = 0; i < 200000; ++i) {
        Error next(kTag, 1);
        next.SetCause(longChain);
        longChain = std::move(next);
    }
    // The whole chain goes here: each freed record drops the last reference to the next, 200000
    // times over. One nested call per record could exhaust the stack.
    longChain = Error();
}

TEST(ErrorTest, CountsStayRightAcrossThreads) {
    Error shared(kTag, 1, "shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                Error copy = shared;
                // Every round takes two references, one by copying the handle and one from the raw
                // record, and drops both. A single lost update among the threads would leave the
                // final count different from 1 or free the record too early.
                Error another(copy.GetRecord());
                EXPECT_EQ(another.GetCode(), 1u);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.GetRecord()->count, 1);
}

// The byte layout: format byte, then code, tag, UTF-8 message, fields and an empty name.
TEST(ErrorBinaryTest, SerializesToTheExactBytes) {
    Error error(kTag, 0x00010203, u"Gr\u00fc\u00df \u20ac");
    error.SetSystemCause(ENOENT);

    Bytes expected = {0x01};
    // Code and tag are stored with the lowest byte first, so 0x00010203 becomes 03 02 01 00.
    Append(expected, {0x03, 0x02, 0x01, 0x00, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
    Append(expected, {'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, ' ', 0xE2, 0x82, 0xAC, 0x00});
    // An empty field name ends a record's fields. This record has none, so the byte follows its
    // message directly, and the cause starts right after it.
    Append(expected, {0x00});
    Append(expected, {0xF1, 0xFF, 0x00, 0x00, 0xB7, 0xB8, 0xED, 0x64, 0xBD, 0xFD, 0x28, 0xBD});
    Append(expected, std::strerror(ENOENT));
    Append(expected, "code");
    // A number field is its name, the letter N and eight bytes, lowest first. The error number
    // fits in the first of them.
    Append(expected, {'N', ENOENT, 0, 0, 0, 0, 0, 0, 0});
    Append(expected, {0x00});
    EXPECT_EQ(Serialized(error), expected);

    EXPECT_EQ(Serialized(Error()), Bytes{0x01});
    EXPECT_TRUE(FromBytes(Bytes{0x01}).IsEmpty());
}

// A hand-made chain of two field records with every field type.
Bytes TwoRecordSample() {
    Bytes bytes = {0x01};
    Append(bytes, {0xE9, 0x03, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    // The literal is split because a hex escape takes as many hex digits as follow it: \x9C
    // directly before the letter a would be read as one longer escape.
    Append(bytes,
           "Disk \xE2\x80\x9C"
           "a\xE2\x80\x9D failed");
    Append(bytes, "sector");
    Append(bytes, {'N', 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0xF1});
    Append(bytes, "device");
    Append(bytes, {'A'});
    Append(bytes, "/dev/sda");
    Append(bytes, "label");
    Append(bytes, {'W'});
    // ED A0 BD is the surrogate D83D and ED B8 80 is DE00, which together make U+1F600. Strict
    // UTF-8 forbids this form, but the reader accepts it and the writer must produce it again.
    Append(bytes, "\xC3\xA9t\xC3\xA9 \xED\xA0\xBD\xED\xB8\x80");  // surrogates one by one
    Append(bytes, {0x00});
    // The second record takes 14 bytes: 12 for code and tag, one for the empty message and one for
    // the empty field name. The damage test finds its start by that size.
    Append(bytes, {0x02, 0x00, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x00, 0x00});
    Append(bytes, "");
    Append(bytes, {0x00});
    return bytes;
}

TEST(ErrorBinaryTest, ReadsFieldRecordsAndWritesThemBackUnchanged) {
    Bytes sample = TwoRecordSample();
    Error error = FromBytes(sample);
    ASSERT_EQ(ChainLength(error), 2);
    EXPECT_EQ(error.GetCode(), 0x1003E9u);
    EXPECT_EQ(error.GetTag(), 0x0807060504030201ull);
    EXPECT_EQ(error.GetMessage(), u"Disk \u201ca\u201d failed");
    EXPECT_STREQ(error.GetFieldNames(), "sector,device,label");
    EXPECT_EQ(error.GetNumberField("sector"), 0xF102030405060708ull);
    EXPECT_STREQ(error.GetTextField("device"), "/dev/sda");
    EXPECT_EQ(UString(error.GetWideTextField("label")), u"\u00e9t\u00e9 \U0001F600");
    // Wrong type or unknown name: nothing.
    EXPECT_EQ(error.GetNumberField("device"), 0u);
    EXPECT_EQ(error.GetTextField("sector"), nullptr);
    EXPECT_EQ(error.GetWideTextField("device"), nullptr);
    // A lookup must match one whole name, so neither the start of a name nor a piece of the
    // comma-separated list finds anything.
    EXPECT_EQ(error.GetTextField("dev"), nullptr);
    EXPECT_EQ(error.GetTextField("device,label"), nullptr);

    Error cause = error.GetCause();
    EXPECT_EQ(cause.GetCode(), 0x40002u);
    EXPECT_EQ(cause.GetMessage(), u"");
    EXPECT_STREQ(cause.GetFieldNames(), "");

    EXPECT_EQ(Serialized(error), sample);

    // Field records clone like any other when a shared one gets a cause.
    Error copy = error;
    copy.SetCause(Error(kTag, 77));
    EXPECT_EQ(copy.GetNumberField("sector"), 0xF102030405060708ull);
    EXPECT_EQ(UString(copy.GetWideTextField("label")), u"\u00e9t\u00e9 \U0001F600");
    EXPECT_EQ(error.GetCause().GetCode(), 0x40002u);
}

TEST(ErrorBinaryTest, NumberFieldSurvivesTheRoundTrip) {
    Error error = FromBytes(Serialized(Error::System(EIO)));
    EXPECT_EQ(error.GetCode(), 0xfff1u);
    EXPECT_EQ(error.GetTag(), Common::kSystemErrorTag);
    EXPECT_STREQ(error.GetFieldNames(), "code");
    EXPECT_EQ(error.GetNumberField("code"), static_cast<uint64_t>(EIO));
    EXPECT_EQ(error.GetMessage(), Error::System(EIO).GetMessage());
}

// A number field added to an error keeps the record's code, tag, message, other fields and
// causes, replaces a field of the same name, leaves the original as it was, and survives the
// binary form.
TEST(ErrorTest, WithNumberFieldKeepsTheRecordAndItsCauses) {
    Error original = Error(kTag, 7, "the volume is refused");
    original.SetCause(Error::System(EIO));
    const Error marked = original.WithNumberField("kind", 3);
    EXPECT_EQ(marked.GetCode(), 7u);
    EXPECT_EQ(marked.GetTag(), kTag);
    EXPECT_EQ(marked.GetMessage(), u"the volume is refused");
    EXPECT_EQ(marked.GetNumberField("kind"), 3u);
    EXPECT_EQ(marked.GetCause().GetNumberField("code"), static_cast<uint64_t>(EIO));
    EXPECT_EQ(ChainLength(marked), 2);
    EXPECT_EQ(original.GetNumberField("kind"), 0u);
    EXPECT_STREQ(original.GetFieldNames(), "");

    // Adding the same field again must replace its value, so the name is listed once and reads 2.
    const Error twice = Error::System(EIO).WithNumberField("kind", 1).WithNumberField("kind", 2);
    EXPECT_STREQ(twice.GetFieldNames(), "code,kind");
    EXPECT_EQ(twice.GetNumberField("code"), static_cast<uint64_t>(EIO));
    EXPECT_EQ(twice.GetNumberField("kind"), 2u);

    const Error back = FromBytes(Serialized(marked));
    EXPECT_EQ(back.GetNumberField("kind"), 3u);
    EXPECT_EQ(back.GetMessage(), u"the volume is refused");
    EXPECT_TRUE(Error().WithNumberField("kind", 1).IsEmpty());
    // Commas separate the names in the list, so a name containing one is refused. Both sides are
    // char pointers and are compared by address, so the result must return the very same string as
    // the unchanged error.
    EXPECT_EQ(marked.WithNumberField("a,b", 1).GetFieldNames(), marked.GetFieldNames());
}

TEST(ErrorBinaryTest, DamagedInputKeepsTheCompleteRecords) {
    Bytes sample = TwoRecordSample();
    const size_t secondStart = sample.size() - 14;
    struct Case {
        const char* what;
        Bytes bytes;
        int records;
    };
    auto with = [&](size_t at, uint8_t value) {
        Bytes bytes = sample;
        bytes[at] = value;
        return bytes;
    };
    const size_t messageStart = 13;
    // The type letter follows the message, the name "sector" and their two zero bytes: 13 + 19 + 1
    // + 6 + 1 = 40.
    const size_t typeN = messageStart +
                         std::strlen(
                             "Disk \xE2\x80\x9C"
                             "a\xE2\x80\x9D failed") +
                         1 + std::strlen("sector") + 1;
    // A damaged record is dropped whole, and the records before it are kept: damage in the first
    // gives 0, in the second 1. At message offset 5, C3 pairs with the following 80 and leaves 9C
    // as a stray byte. Offset 22 is the c of "sector", after 19 message bytes and a zero.
    std::vector<Case> cases = {
        {"empty", {}, 0},
        {"wrong format byte", with(0, 0x02), 0},
        {"second record cut short", Bytes(sample.begin(), sample.end() - 1), 1},
        {"second record cut in its tag", Bytes(sample.begin(), sample.begin() + secondStart + 6),
         1},
        {"fewer than 12 bytes for the second",
         Bytes(sample.begin(), sample.begin() + secondStart + 11), 1},
        {"code 0 ends the chain",
         [&] {
             Bytes b = sample;
             std::memset(&b[secondStart], 0, 4);
             return b;
         }(),
         1},
        {"code 0 in the first",
         [&] {
             Bytes b = sample;
             std::memset(&b[1], 0, 4);
             return b;
         }(),
         0},
        {"unknown type letter", with(typeN, 'X'), 0},
        {"bad UTF-8 in the message", with(messageStart + 5, 0xC3), 0},
        {"overlong UTF-8 in the message",
         [&] {
             // E0 80 9C would decode to U+001C, which needs only one byte, so the longer form must
             // be rejected.
             Bytes b = sample;
             b[messageStart + 5] = 0xE0;
             b[messageStart + 6] = 0x80;
             return b;
         }(),
         0},
        {"comma in a field name", with(messageStart + 22, ','), 0},
    };
    for (const Case& c : cases) {
        Error error = FromBytes(c.bytes);
        EXPECT_EQ(ChainLength(error), c.records) << c.what;
    }
    // Every prefix reads without harm, and only the full first record counts.
    for (size_t length = 0; length <= sample.size(); ++length) {
        Error error = Error::Deserialize(sample.data(), length);
        int records = ChainLength(error);
        // The first record is complete at exactly secondStart bytes, so that length already counts
        // one. The second needs its very last byte.
        EXPECT_EQ(records, length < secondStart ? 0 : (length < sample.size() ? 1 : 2)) << length;
    }
    EXPECT_TRUE(Error::Deserialize(nullptr, 0).IsEmpty());
}

TEST(ErrorBinaryTest, RandomDamageNeverBreaksTheReader) {
    Bytes sample = TwoRecordSample();
    // The fixed seed makes each run repeat the same damage, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes = sample;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        // The new length lies between 0 and the full size, so this only ever cuts. It comes after
        // the changes, some of which may be cut off again.
        bytes.resize(random() % (bytes.size() + 1));
        Error error = FromBytes(bytes);
        // Whatever was read must write out again and read back the same.
        Bytes again = Serialized(error);
        // Lengths are compared instead of bytes, because the damaged input may go on after its
        // last good record and that rest is not written out.
        EXPECT_EQ(ChainLength(FromBytes(again)), ChainLength(error));
        for (Error e = error; e; e = e.GetCause()) {
            (void)e.GetMessage();
            (void)e.GetFieldNames();
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
