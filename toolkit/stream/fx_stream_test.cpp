// The stream's status, its object table, object references and the stream form of strings.
#include "toolkit/stream/fx_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/testing/stream_objects.h"
#include "toolkit/testing/string_access.h"

// A class with the longest name a stream stores: 255 characters and the NUL.
const std::string kLongestName = "FX" + std::string(253, 'n');
// Declared ahead because the record needs the function, the function needs the class, and the
// class returns the record.
FXObject* MakeLongest();
// The count 256 is 2 + 253 characters plus the NUL. The string stands above the record because
// objects at namespace scope in one file are initialised in order of definition, and c_str() needs
// a finished string.
const FXMetaClass kLongestRecord(kLongestName.c_str(), 256, &MakeLongest, &FXObject::metaClass,
                                 nullptr, 0);
// Adds no fields, so its stored form is expected to be the class header alone.
class FXLongest : public FXObject {
public:
    const FXMetaClass* getMetaClass() const override { return &kLongestRecord; }
};
FXObject* MakeLongest() {
    return new FXLongest;
}

// One character more: 257 bytes with the NUL.
const std::string kTooLongName = "FX" + std::string(254, 'n');
// No maker function is given: the test only tries to save this class, which must fail before
// anything is written.
const FXMetaClass kTooLongRecord(kTooLongName.c_str(), 257, nullptr, &FXObject::metaClass, nullptr,
                                 0);
class FXTooLong : public FXObject {
public:
    const FXMetaClass* getMetaClass() const override { return &kTooLongRecord; }
};

namespace {
namespace CORVALEN_UNIT {

using Access = FXStreamTestAccess;
using ToolkitTesting::ClassHeader;
using ToolkitTesting::FreeStreamObjects;
using ToolkitTesting::LoadStream;
using ToolkitTesting::Taken;
using ToolkitTesting::U8;
using ToolkitTesting::Word;

// Objects made by loads are owned by the test; the destructor releases those that a test body
// leaves behind.
class StreamTest : public ::testing::Test {
protected:
    ~StreamTest() override { FreeStreamObjects(); }
};

// The fields of an FXTestNode: number, flags, an empty name; the children follow.
std::string NodeValues(int32_t number = 0) {
    // These are 12 bytes, the last word being the name's length 0. A childless node needs two more
    // zero words after them, one for each null child.
    return Word(static_cast<uint32_t>(number)) + Word(0) + Word(0);
}

TEST_F(StreamTest, FirstFailureSticksUntilTheNextOpen) {
    LoadStream store(Word(7));
    uint32_t value = 0;
    *store >> value;
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(store->status(), FXStreamOK);
    // A value found in neither buffer, so an overwrite by the failing load would show.
    value = 99;
    *store >> value;
    EXPECT_EQ(store->status(), FXStreamEnd);
    EXPECT_EQ(value, 99u);  // a failed load leaves the destination
    // The return value is the code passed in, not the status kept, which is why the next line
    // checks the status separately.
    EXPECT_EQ(store->setError(FXStreamFormat), FXStreamFormat);
    EXPECT_EQ(store->status(), FXStreamEnd);  // set only while the status is 0
    // Seeking back to valid data does not clear the failure; position refuses while the status is
    // not 0.
    EXPECT_FALSE(store->position(0));
    // The answer is false, yet the stream does get closed; otherwise the open below would be
    // fatal.
    EXPECT_FALSE(store->close());
    std::string again = Word(5);
    ASSERT_TRUE(store->open(reinterpret_cast<uint8_t*>(again.data()), 4, FXStreamLoad));
    EXPECT_EQ(store->status(), FXStreamOK);
    *store >> value;
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(store->close());
}

// The base class stores nothing, but its position still advances, here by 4 + 8 = 12 bytes, so it
// can measure a save without keeping it.
TEST_F(StreamTest, BaseStreamCountsWhatWouldBeWritten) {
    FXStream store;
    EXPECT_EQ(store.direction(), FXStreamDead);
    ASSERT_TRUE(store.open(FXStreamSave));
    store << int32_t{1} << uint64_t{2};
    EXPECT_EQ(store.position(), 12u);
    // There is no data behind a base stream, so a seek past what was saved succeeds.
    EXPECT_TRUE(store.position(100));
    EXPECT_EQ(store.position(), 100u);
    EXPECT_TRUE(store.close());
}

TEST_F(StreamTest, SameObjectTwiceIsWrittenOnceThenByTag) {
    FXTestNode node;
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(&node);
    store.saveObject(&node);
    store.saveObject(nullptr);
    // Without a container the node itself is tag 0, so its second reference is 0x80000000. Bit 31
    // is what tells that from the null pointer's plain 0 at the end.
    EXPECT_EQ(Taken(store), ClassHeader("FXTestNode") + NodeValues() + Word(0) + Word(0) +
                                Word(0x80000000u) + Word(0));
}

TEST_F(StreamTest, ContainerIsTagZeroAndNewObjectsStartAtOne) {
    FXObject container;
    FXTestNode node;
    // The container also appears inside the graph, which must give a reference to tag 0 and not a
    // second copy of it.
    node.first = &container;
    FXMemoryStream store(&container);
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(&node);
    store.saveObject(&node);
    store.saveObject(&container);
    const std::string bytes = Taken(store);
    EXPECT_EQ(bytes, ClassHeader("FXTestNode") + NodeValues() + Word(0x80000000u) + Word(0) +
                         Word(0x80000001u) + Word(0x80000000u));
    // The load needs a container as well: it fills tag 0, and without it the node would be
    // numbered 0 and the stored tags would be off by one.
    LoadStream load(bytes, &container);
    FXObject* first = nullptr;
    FXObject* again = nullptr;
    FXObject* top = nullptr;
    load->loadObject(first).loadObject(again).loadObject(top);
    ASSERT_EQ(load->status(), FXStreamOK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    // Tag 0 resolves to the container given to the loading stream; no new object is made for it.
    EXPECT_EQ(top, &container);
    EXPECT_EQ(static_cast<FXTestNode*>(first)->first, &container);
    EXPECT_EQ(static_cast<FXTestNode*>(first)->second, nullptr);
}

TEST_F(StreamTest, ClassNamesUpTo256BytesAreStored) {
    FXLongest longest;
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(&longest);
    const std::string bytes = Taken(store);
    EXPECT_EQ(bytes, ClassHeader(kLongestName));
    LoadStream load(bytes);
    FXObject* loaded = nullptr;
    load->loadObject(loaded);
    ASSERT_EQ(load->status(), FXStreamOK);
    ASSERT_NE(loaded, nullptr);
    // Finding the class by its 255-character name leads back to the very same record, so the name
    // was compared in full length.
    EXPECT_EQ(loaded->getMetaClass(), &kLongestRecord);
    delete loaded;
    FXTooLong tooLong;
    FXMemoryStream second;
    ASSERT_TRUE(second.open(nullptr, FXStreamSave));
    second.saveObject(&tooLong);
    EXPECT_EQ(second.status(), FXStreamFormat);
    // The name is checked before the reference is begun, so a refused object leaves no
    // half-written header.
    EXPECT_EQ(second.position(), 0u);  // nothing written for that object
    EXPECT_FALSE(second.close());
}

// What loading gives for damaged references: the status, whether the pointer was set, and how
// many objects were made.
TEST_F(StreamTest, DamagedReferencesSetTheStatus) {
    // The pointer is set as soon as the object is made, before its fields are read. So the two
    // rows that fail inside a node's fields expect a set pointer and one object, while rows that
    // fail in the tag or name expect neither.
    struct Case {
        const char* what;
        std::string bytes;
        FXStreamStatus status;
        bool pointerSet;
        size_t made;
    };
    // Each row breaks one rule. With no container the first node is tag 0, so 0x80000001 inside it
    // names an object that does not exist yet. A word without bit 31 is a name length, so
    // 0x7FFFFFFF fails as too long. The row with 257 supplies all 257 bytes, so the length and not
    // missing data causes the error.
    const Case cases[] = {
        {"back-reference to a tag not read yet", Word(0x80000000u), FXStreamFormat, false, 0},
        {"back-reference past the last tag",
         ClassHeader("FXTestNode") + NodeValues() + Word(0x80000001u), FXStreamFormat, true, 1},
        {"unknown class", ClassHeader("FXNoSuchClass"), FXStreamUnknown, false, 0},
        {"class that makes no instance", ClassHeader("FXTestAbstract"), FXStreamAlloc, false, 0},
        {"length above 256", Word(257) + Word(0) + std::string(257, 'x'), FXStreamFormat, false, 0},
        {"large tag without bit 31", Word(0x7FFFFFFF), FXStreamFormat, false, 0},
        {"name without its NUL", Word(10) + Word(0) + "FXTestNode", FXStreamFormat, false, 0},
        {"name with an earlier NUL", Word(11) + Word(0) + std::string("FXTest\0ode\0", 11),
         FXStreamFormat, false, 0},
        {"stream ends in the tag", std::string("\x0b\x00", 2), FXStreamEnd, false, 0},
        {"stream ends after the tag", Word(11), FXStreamEnd, false, 0},
        {"stream ends in the name", Word(11) + Word(0) + "FXTest", FXStreamEnd, false, 0},
        {"stream ends in the fields", ClassHeader("FXTestNode") + Word(1), FXStreamEnd, true, 1},
    };
    for (const Case& c : cases) {
        LoadStream load(c.bytes);
        // Starting from null would not show whether a failed load left the pointer alone or set it
        // to null.
        FXObject* object = reinterpret_cast<FXObject*>(&load);  // a sentinel, never used
        FXObject* const sentinel = object;
        load->loadObject(object);
        EXPECT_EQ(load->status(), c.status) << c.what;
        EXPECT_EQ(object != sentinel, c.pointerSet) << c.what;
        // The call returns how many objects it released, so it also resets the count for the next
        // row.
        EXPECT_EQ(FreeStreamObjects(), c.made) << c.what;
    }
}

// A chain of nodes numbered from first on, each the first child of the one before.
std::string NestedNodes(int count, int first = 0) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += ClassHeader("FXTestNode") + NodeValues(first + i);
    }
    bytes += Word(0);  // the innermost node's first child
    for (int i = 0; i < count; ++i) {
        bytes += Word(0);  // each node's second child, from the innermost out
    }
    return bytes;
}

TEST_F(StreamTest, NestingIsLimitedOnBothSides) {
    const int limit = static_cast<int>(FXStream::kMaxObjectDepth);
    // The limit itself must load and one more must fail, which pins the boundary exactly.
    for (int count : {limit, limit + 1}) {
        LoadStream load(NestedNodes(count));
        FXObject* root = nullptr;
        load->loadObject(root);
        if (count == limit) {
            EXPECT_EQ(load->status(), FXStreamOK);
            EXPECT_EQ(load->position(), NestedNodes(count).size());
        } else {
            EXPECT_EQ(load->status(), FXStreamFormat);
        }
        // The same number in both rounds: the object one level too deep is refused before it is
        // made, and the 1000 outer ones remain for the caller to release.
        EXPECT_EQ(FreeStreamObjects(), static_cast<size_t>(limit));
    }
    // Holds 1001 nodes, one more than the limit, so one chain serves both cases: from chain[1] it
    // is 1000 deep, from chain[0] 1001.
    std::vector<FXTestNode*> chain;
    for (int i = 0; i <= limit; ++i) {
        chain.push_back(new FXTestNode);
        chain.back()->number = i;
        if (i > 0) {
            chain[i - 1]->first = chain[i];
        }
    }
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(chain[1]);  // exactly as deep as the limit
    EXPECT_EQ(store.status(), FXStreamOK);
    // The nodes from chain[1] on carry the numbers 1 to 1000, hence the first number 1.
    EXPECT_EQ(Taken(store), NestedNodes(limit, 1));
    FXMemoryStream deeper;
    ASSERT_TRUE(deeper.open(nullptr, FXStreamSave));
    deeper.saveObject(chain[0]);
    EXPECT_EQ(deeper.status(), FXStreamFormat);
    EXPECT_FALSE(deeper.close());
}

TEST_F(StreamTest, SaveTableGrowsAtEightyPercent) {
    FXObject container;
    // Sized once and never resized: the save table knows objects by address, so the nodes must not
    // move while the stream is open.
    std::vector<FXTestNode> nodes(60);
    FXStream store(&container);
    ASSERT_TRUE(store.open(FXStreamSave));
    EXPECT_EQ(Access::tableSize(store), 32u);
    // The container takes an entry at open, so every count below is one more than the number of
    // nodes saved.
    EXPECT_EQ(Access::objectCount(store), 1u);
    for (int i = 0; i < 24; ++i) {
        store.saveObject(&nodes[i]);
    }
    EXPECT_EQ(Access::objectCount(store), 25u);
    // Still below the threshold: 25 x 100 = 2500 is less than 32 x 80 = 2560.
    EXPECT_EQ(Access::tableSize(store), 32u);
    store.saveObject(&nodes[24]);  // 26 x 100 >= 32 x 80
    EXPECT_EQ(Access::objectCount(store), 26u);
    EXPECT_EQ(Access::tableSize(store), 64u);
    // After growing every object is still found by its address.
    const uint32_t before = store.position();
    for (int i = 0; i < 25; ++i) {
        store.saveObject(&nodes[i]);
    }
    // Each known object costs just a 4-byte reference. One lost in growing would be written again
    // in full, moving the position further and raising the count.
    EXPECT_EQ(store.position() - before, 25u * 4);
    EXPECT_EQ(Access::objectCount(store), 26u);
    for (int i = 25; i < 60; ++i) {
        store.saveObject(&nodes[i]);
    }
    // The second growth comes at 52 objects, since 5200 >= 64 x 80 = 5120; the final 61 stay well
    // under the 10240 needed for a third.
    EXPECT_EQ(Access::tableSize(store), 128u);
    EXPECT_TRUE(store.close());
    // The next open starts with a table fitted to this run: halved while half of it is more
    // than the 61 objects.
    EXPECT_EQ(Access::tableSizeHint(store), 64u);
    ASSERT_TRUE(store.open(FXStreamSave));
    EXPECT_EQ(Access::tableSize(store), 64u);
    store.saveObject(&nodes[0]);  // two objects with the container
    EXPECT_TRUE(store.close());
    // From 64 down through 32, 16 and 8 to 4, where half is 2 and no longer more than the 2
    // objects.
    EXPECT_EQ(Access::tableSizeHint(store), 4u);
    ASSERT_TRUE(store.open(FXStreamSave));
    // The hint of 4 is not used as it stands: a table starts with at least 32 entries.
    EXPECT_EQ(Access::tableSize(store), 32u);
    EXPECT_TRUE(store.close());
}

// Each node is a root of its own with two null children, so tags 0 to 39 follow the order of
// loading and nesting plays no part.
TEST_F(StreamTest, LoadTableGrowsWhenFull) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        bytes += ClassHeader("FXTestNode") + NodeValues(i) + Word(0) + Word(0);
    }
    // References to the first and last tag: one entered before the table grew, the other after.
    bytes += Word(0x80000000u) + Word(0x80000000u + 39);
    LoadStream load(bytes);
    std::vector<FXObject*> loaded(40, nullptr);
    for (int i = 0; i < 32; ++i) {
        load->loadObject(loaded[i]);
    }
    // Tags 0 to 31 are in use, and the table has already doubled before a 33rd object needs room.
    EXPECT_EQ(Access::tableSize(*load), 64u);
    for (int i = 32; i < 40; ++i) {
        load->loadObject(loaded[i]);
    }
    FXObject* firstAgain = nullptr;
    FXObject* lastAgain = nullptr;
    load->loadObject(firstAgain).loadObject(lastAgain);
    ASSERT_EQ(load->status(), FXStreamOK);
    // Entries made before the growth keep their tags, so tag 0 still leads to the first object.
    EXPECT_EQ(firstAgain, loaded[0]);
    EXPECT_EQ(lastAgain, loaded[39]);
    EXPECT_EQ(static_cast<FXTestNode*>(loaded[39])->number, 39);
}

TEST_F(StreamTest, StringFormIsLengthAndUnits) {
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store << FXString(u"a\u20AC") << FXString();
    // The length counts 16-bit units, not bytes, and no NUL is stored: 2, then 61 00 and AC 20 for
    // U+20AC. An empty string is its zero length alone.
    EXPECT_EQ(Taken(store), Word(2) + std::string("a\0\xAC\x20", 4) + Word(0));
}

TEST_F(StreamTest, StringInputAppends) {
    LoadStream load(Word(3) + std::string("a\0b\0c\0", 6));
    FXString text(u"x");
    // A copy taken before the load must keep its own text when the original is extended.
    FXString shared(text);
    *load >> text;
    EXPECT_EQ(load->status(), FXStreamOK);
    EXPECT_EQ(U8(text), "xabc");
    EXPECT_EQ(U8(shared), "x");
    // Both the length and the units are reversed: 00 00 00 02 reads as 2, 20 AC as U+20AC and 00
    // 62 as b.
    LoadStream swapped(std::string("\0\0\0\x02\x20\xAC\0b", 8));
    swapped->swapBytes(true);
    FXString fromSwapped;
    *swapped >> fromSwapped;
    EXPECT_EQ(fromSwapped, FXString(u"\u20ACb"));
}

// A damaged length appends nothing and allocates no more than the stream holds: a claimed
// 2^31 - 1 units would need 4 GiB, which AddressSanitizer refuses to allocate.
TEST_F(StreamTest, DamagedStringLengthAppendsNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        FXStreamStatus status;
    };
    // A length of 0xFFFFFFFF reads as -1 and is a format error; the other rows just run out of
    // data. The last claims 40000 units, 80000 bytes, but holds 70000, so reading gets some way
    // before it fails and the part already read must be dropped.
    const Case cases[] = {
        {"no length", std::string("\x03\x00", 2), FXStreamEnd},
        {"negative length", Word(0xFFFFFFFF) + "a\0", FXStreamFormat},
        {"length past the data", Word(4) + std::string("a\0b\0c\0", 6), FXStreamEnd},
        {"largest length", Word(0x7FFFFFFF) + std::string("a\0b\0", 4), FXStreamEnd},
        {"length past one piece", Word(40000) + std::string(70000, 'z'), FXStreamEnd},
    };
    for (const Case& c : cases) {
        LoadStream load(c.bytes);
        FXString text(u"kept");
        *load >> text;
        EXPECT_EQ(load->status(), c.status) << c.what;
        EXPECT_EQ(U8(text), "kept") << c.what;
    }
    // A string after a failed read is not read at all.
    LoadStream failed(Word(1) + std::string("a\0", 2));
    failed->setError(FXStreamFormat);
    FXString text;
    *failed >> text;
    EXPECT_TRUE(text.empty());
    // Longer than one piece and whole: read in pieces, appended once.
    std::string units;
    // Each unit is a letter followed by a zero high byte. The letters repeat every 26 units, so
    // pieces lost or joined at the wrong place are likely to shift the last one.
    for (int i = 0; i < 40000; ++i) {
        units += std::string(1, static_cast<char>('a' + i % 26)) + std::string(1, '\0');
    }
    LoadStream whole(Word(40000) + units);
    FXString big;
    *whole >> big;
    ASSERT_EQ(whole->status(), FXStreamOK);
    ASSERT_EQ(big.length(), 40000);
    // 39999 % 26 is 11, so the last unit must be the letter l.
    EXPECT_EQ(big[39999], u'a' + 39999 % 26);
}

// EXPECT_DEATH runs each block in a child process and matches its error output against the
// message, so the fatal exit does not end the test program. The (void) casts drop results that do
// not matter here.
TEST(StreamMisuse, EndsTheProgramWithTheMessage) {
    EXPECT_DEATH(
        {
            FXStream store;
            (void)store.open(FXStreamSave);
            (void)store.open(FXStreamSave);
        },
        "FXStream::open: stream is already open");
    // Closing a stream that was never opened is fatal too; it does not answer false as it would
    // after a failed save or load.
    EXPECT_DEATH(
        {
            FXStream store;
            (void)store.close();
        },
        "FXStream::close: stream is not open");
    EXPECT_DEATH(
        {
            FXStream store;
            (void)store.position(1);
        },
        "FXStream::position: stream is not open");
    // The direction is checked even for a null pointer, before any reference is written.
    EXPECT_DEATH(
        {
            FXStream store;
            (void)store.open(FXStreamLoad);
            store.saveObject(nullptr);
        },
        "FXStream::saveObject: wrong stream direction");
    // A stream that was never opened has the direction FXStreamDead, so this reports a wrong
    // direction and has no message of its own.
    EXPECT_DEATH(
        {
            FXStream store;
            FXObject* object = nullptr;
            store.loadObject(object);
        },
        "FXStream::loadObject: wrong stream direction");
}

}  // namespace CORVALEN_UNIT
}  // namespace
