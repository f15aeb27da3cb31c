// A stored object graph against fixtures that xxd makes from hex listings written by hand from
// the stream layout: saved through memory and file streams it gives their bytes, and it loads
// back from them, from the byte-swapped listing with swapping set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/sandbox.h"
#include "toolkit/stream/fx_file_stream.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_objects.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;

// Fixture names are relative to the stream testdata directory; the result is raw bytes and may
// contain NULs, so use its size and not C string functions.
std::string Fixture(const std::string& name) {
    return ToolkitTesting::HexFixture("toolkit/stream/testdata/" + name);
}

// The graph under test has a cycle, a shared container and null links. With the container as tag
// 0, a becomes tag 1, b tag 2 and leaf tag 3, so b's link back to a is stored as 0x80000001.
// Changing a value or link here means changing both hex listings.
class StreamGraph : public ::testing::Test {
protected:
    StreamGraph() {
        a = new FXTestNode;
        b = new FXTestNode;
        leaf = new FXTestLeaf;
        a->number = -2;
        // Four different bytes, so a load that misses a swap, or swaps twice, gives a different
        // number.
        a->flags = 0x01020304;
        a->name = u"alpha";
        a->first = b;
        b->number = 7;
        b->flags = 0xFFFFFFFF;
        b->name = u"\u03B2eta\u20AC";
        b->first = a;
        b->second = leaf;
        leaf->value = 0x1122334455667788ull;
        leaf->tip = u"ok";
        leaf->units[0] = 0x0102;
        leaf->units[1] = 0xABCD;
        leaf->units[2] = 0xFFFF;
        // Single bytes have no order, so these two must come back the same from the swapped
        // listing as well.
        leaf->bytes[0] = 0x7F;
        leaf->bytes[1] = 0x80;
    }
    // The caller owns what loadObject makes, and no test here deletes those objects or a, b and
    // leaf; this call releases them, also when an ASSERT ends a test early.
    ~StreamGraph() override { ToolkitTesting::FreeStreamObjects(); }

    // The order fixes the tags: a goes first and brings b and leaf along, then the container is
    // written as the bare reference 0x80000000.
    void Save(FXStream& store) {
        store.saveObject(a);
        store.saveObject(&container);
    }

    // Loads the root and the top-level container reference and checks the graph.
    void LoadAndCheck(FXStream& store) {
        FXObject* root = nullptr;
        FXObject* top = nullptr;
        store.loadObject(root);
        store.loadObject(top);
        // One check covers both loads, because a failure in the first would still be in the
        // status. An ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_EQ(store.status(), FXStreamOK);
        EXPECT_EQ(top, &container);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->isMemberOf(&FXTestNode::metaClass));
        auto* loadedA = static_cast<FXTestNode*>(root);
        EXPECT_NE(loadedA, a);
        EXPECT_EQ(loadedA->number, -2);
        EXPECT_EQ(loadedA->flags, 0x01020304u);
        EXPECT_EQ(U8(loadedA->name), "alpha");
        EXPECT_EQ(loadedA->second, nullptr);
        ASSERT_NE(loadedA->first, nullptr);
        ASSERT_TRUE(loadedA->first->isMemberOf(&FXTestNode::metaClass));
        auto* loadedB = static_cast<FXTestNode*>(loadedA->first);
        EXPECT_EQ(loadedB->number, 7);
        EXPECT_EQ(loadedB->flags, 0xFFFFFFFFu);
        EXPECT_EQ(loadedB->name, FXString(u"\u03B2eta\u20AC"));
        // This reference is read while a's own fields are still loading, so it resolves only if an
        // object enters the table before its fields are read.
        EXPECT_EQ(loadedB->first, loadedA);
        ASSERT_NE(loadedB->second, nullptr);
        ASSERT_TRUE(loadedB->second->isMemberOf(&FXTestLeaf::metaClass));
        auto* loadedLeaf = static_cast<FXTestLeaf*>(loadedB->second);
        EXPECT_EQ(loadedLeaf->value, 0x1122334455667788ull);
        EXPECT_TRUE(loadedLeaf->label.empty());
        EXPECT_EQ(U8(loadedLeaf->tip), "ok");
        EXPECT_EQ(loadedLeaf->units[0], 0x0102);
        EXPECT_EQ(loadedLeaf->units[1], 0xABCD);
        EXPECT_EQ(loadedLeaf->units[2], 0xFFFF);
        EXPECT_EQ(loadedLeaf->bytes[0], 0x7F);
        EXPECT_EQ(loadedLeaf->bytes[1], 0x80);
    }

    // Compared by address only: the stream never writes its contents, and a load hands back this
    // same object for tag 0.
    FXObject container;
    FXTestNode* a;
    FXTestNode* b;
    FXTestLeaf* leaf;
};

// The stored graph as a file of a fresh sandbox.
class GraphFile {
public:
    GraphFile() : path_(box_.File("graph.bin")) {}
    const std::string& path() const { return path_; }
    std::string Read() const { return TestSupport::ReadFile(path_); }
    void Write(const std::string& bytes) const { TestSupport::WriteFile(path_, bytes); }

private:
    // Must stay above path_: members are initialised in declaration order, and path_ is computed
    // from the sandbox.
    TestSupport::Sandbox box_;
    std::string path_;
};

TEST_F(StreamGraph, SavedThroughAMemoryStreamGivesTheFixture) {
    FXMemoryStream store(&container);
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    Save(store);
    EXPECT_EQ(store.status(), FXStreamOK);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // The buffer is taken while the stream is still open; from here the test owns it and releases
    // it with std::free.
    store.takeBuffer(bytes, size);
    EXPECT_TRUE(store.close());
    const std::string saved(reinterpret_cast<char*>(bytes), size);
    std::free(bytes);
    EXPECT_EQ(saved, Fixture("object_graph.hex"));
}

TEST_F(StreamGraph, SavedThroughAFileStreamGivesTheFixture) {
    GraphFile file;
    FXFileStream store(&container);
    ASSERT_TRUE(store.open(FXString(file.path().c_str(), ""), FXStreamSave));
    Save(store);
    EXPECT_TRUE(store.close());
    // Read only after close, so the comparison does not depend on when the stream hands its bytes
    // to the file.
    EXPECT_EQ(file.Read(), Fixture("object_graph.hex"));
}

TEST_F(StreamGraph, LoadsFromTheFixtureThroughBothStreams) {
    std::string bytes = Fixture("object_graph.hex");
    FXMemoryStream memory(&container);
    ASSERT_TRUE(memory.open(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                            FXStreamLoad));
    LoadAndCheck(memory);
    // The whole fixture was consumed, with no bytes left after the container reference.
    EXPECT_EQ(memory.position(), bytes.size());
    EXPECT_TRUE(memory.close());
    GraphFile file;
    file.Write(bytes);
    FXFileStream store(&container);
    ASSERT_TRUE(store.open(FXString(file.path().c_str(), ""), FXStreamLoad));
    LoadAndCheck(store);
    EXPECT_TRUE(store.close());
}

TEST_F(StreamGraph, LoadsFromTheSwappedFixtureWithSwapSet) {
    std::string bytes = Fixture("object_graph_swapped.hex");
    // Swapping reverses bytes inside each unit and neither adds nor removes any, so the two
    // listings must be equally long.
    ASSERT_EQ(bytes.size(), Fixture("object_graph.hex").size());
    FXMemoryStream memory(&container);
    ASSERT_TRUE(memory.open(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                            FXStreamLoad));
    // Needed before the first load, since even the first word is reversed: the name length 11
    // would otherwise read as 0x0B000000, far above the limit of 256.
    memory.swapBytes(true);
    LoadAndCheck(memory);
    EXPECT_TRUE(memory.close());
    GraphFile file;
    file.Write(bytes);
    FXFileStream store(&container);
    ASSERT_TRUE(store.open(FXString(file.path().c_str(), ""), FXStreamLoad));
    store.swapBytes(true);
    LoadAndCheck(store);
    EXPECT_TRUE(store.close());
}

}  // namespace CORVALEN_UNIT
}  // namespace
