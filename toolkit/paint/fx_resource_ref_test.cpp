#include "toolkit/paint/fx_resource_ref.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

TEST(ResourceRefTest, DefaultValueAndOwnedSlots) {
    FXResourceRef shared;
    EXPECT_EQ(shared.color(), 0xFF000000u);
    EXPECT_EQ(shared.flags(), 0x21u);
    EXPECT_FALSE(shared.owned());

    FXResourceRef holder;
    holder.setValue(0xFF123456u);
    EXPECT_EQ(holder.color(), 0xFF123456u);
    EXPECT_TRUE(holder.owned());
    EXPECT_EQ(holder.flags(), 0x10000020u);
    // The static default was not written.
    EXPECT_EQ(FXResourceRef().color(), 0xFF000000u);

    // Assigning a sharing holder frees the owned slot (AddressSanitizer reports a leak
    // otherwise) and shares.
    holder = shared;
    EXPECT_EQ(holder.color(), 0xFF000000u);
    EXPECT_FALSE(holder.owned());
    EXPECT_EQ(holder.flags(), 0x21u);

    const FXResourceRef fromValue(0x80FFFFFFu);
    EXPECT_EQ(fromValue.color(), 0x80FFFFFFu);
    EXPECT_EQ(fromValue.flags(), 0x10000010u);
}

TEST(ResourceRefTest, SharedTableEntriesAreSeenWhenTheyChange) {
    FXResourceRef::Value entry = 0xFFC0C0C0u;
    const FXResourceRef table(&entry, 0x2000000u | FXResourceRef::OWNED);
    EXPECT_FALSE(table.owned());
    FXResourceRef window;
    window = table;
    FXResourceRef copy(window);
    entry = 0xFF00FF00u;
    EXPECT_EQ(window.color(), 0xFF00FF00u);
    EXPECT_EQ(copy.color(), 0xFF00FF00u);
    EXPECT_EQ(window.flags(), 0x2000000u);
    // Setting a colour of its own never writes the shared entry.
    window.setValue(0xFF0000FFu);
    EXPECT_EQ(entry, 0xFF00FF00u);
    EXPECT_EQ(window.color(), 0xFF0000FFu);
    EXPECT_EQ(window.flags(), 0x12000020u);
    // Pointers fit the value word.
    int font = 0;
    FXResourceRef fontHolder(reinterpret_cast<FXResourceRef::Value>(&font));
    EXPECT_EQ(reinterpret_cast<int*>(fontHolder.value()), &font);
}

TEST(ResourceRefTest, CopiesOfOwningHoldersOwnTheirOwnSlots) {
    FXResourceRef owner(0xFF111111u);
    FXResourceRef copy(owner);
    owner.setValue(0xFF222222u);
    EXPECT_EQ(copy.color(), 0xFF111111u);
    EXPECT_TRUE(copy.owned());

    FXResourceRef target;  // sharing the default: gets a slot of its own
    target = owner;
    owner.setValue(0xFF333333u);
    EXPECT_EQ(target.color(), 0xFF222222u);
    EXPECT_EQ(target.flags(), owner.flags());
    target = copy;  // owning: the value goes into the slot it has
    EXPECT_EQ(target.color(), 0xFF111111u);
    target = target;
    EXPECT_EQ(target.color(), 0xFF111111u);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The stream form holds the value and the marks, 8 bytes; a loaded holder owns a slot of its
// own, so it stays readable after the holder it was saved from (and that one's table entry) is
// gone.
TEST(ResourceRefTest, StreamFormLoadsAnOwnedHolder) {
    std::string bytes;
    {
        FXResourceRef::Value entry = 0xFF102030u;
        FXResourceRef shared(&entry, 0x2000000u);
        FXMemoryStream store;
        ASSERT_TRUE(store.open(nullptr, FXStreamSave));
        store << shared << FXResourceRef(0x80FFFFFFu);
        const uint32_t written = store.position();
        bytes = ToolkitTesting::Taken(store);
        bytes.resize(written);
    }
    EXPECT_EQ(bytes, std::string("\x30\x20\x10\xff\x00\x00\x00\x02"
                                 "\xff\xff\xff\x80\x10\x00\x00\x00",
                                 16));
    ToolkitTesting::LoadStream load(bytes);
    FXResourceRef first;
    FXResourceRef second(0x1u);
    *load >> first >> second;
    EXPECT_EQ(first.color(), 0xFF102030u);
    EXPECT_TRUE(first.owned());
    EXPECT_EQ(first.flags(), 0x12000000u);
    EXPECT_EQ(second.color(), 0x80FFFFFFu);
    EXPECT_EQ(second.flags(), 0x10000010u);
    FXResourceRef untouched;
    *load >> untouched;
    EXPECT_EQ(load->status(), FXStreamEnd);
    EXPECT_FALSE(untouched.owned());
}

}  // namespace CORVALEN_UNIT
}  // namespace
