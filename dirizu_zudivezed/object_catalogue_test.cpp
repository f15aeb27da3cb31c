// The object catalogue: move order, size sums and hard-link groups, the items handed out and the
// states written back, the filtered view, and directory numbers.
#include "dirizu_zudivezed/object_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

ObjectInfo Info(uint32_t kind, uint32_t flags = 0, uint64_t allocated = 0, uint32_t links = 1,
                uint64_t identity = 0) {
    ObjectInfo info;
    info.kind = kind;
    info.flags = flags;
    info.allocated = allocated;
    info.estimate = allocated * 2;
    info.link_count = links;
    info.identity = identity;
    return info;
}

UString U(const std::string& text) {
    return UString(text.begin(), text.end());
}

TEST(ObjectCatalogue, MovesCompressedFilesThenFilesThenLinkGroupsThenDirectories) {
    ObjectCatalogue catalogue;
    catalogue.add_entry(u"/", u"dir", u"/", u"dir", Info(kKindDirectory), 0);
    catalogue.add_entry(u"/", u"linked-b", u"/", u"linked-b", Info(kKindRegular, 0, 1, 2, 9), 0);
    catalogue.add_entry(u"/", u"plain", u"/", u"plain", Info(kKindRegular), 0);
    catalogue.add_entry(u"/", u"packed", u"/", u"packed", Info(kKindRegular, kFlagCompressed), 0);
    catalogue.add_entry(u"/", u"linked-a", u"/", u"linked-a", Info(kKindRegular, 0, 1, 2, 4), 0);
    catalogue.update_link_totals();
    std::vector<UString> order;
    for (uint32_t i = 0; i < catalogue.entry_count(); ++i) {
        order.push_back(catalogue.entry_at(i)->name);
    }
    // The two incomplete groups in ascending identity.
    EXPECT_EQ(order, (std::vector<UString>{u"packed", u"plain", u"linked-a", u"linked-b", u"dir"}));
    EXPECT_EQ(catalogue.entry_at(5), nullptr);
    EXPECT_EQ(catalogue.compressed_count(), 1u);
}

TEST(ObjectCatalogue, SumsCountLinkGroupsOnceAndIncompleteGroupsApart) {
    struct Case {
        const char* what;
        std::vector<ObjectInfo> entries;
        uint64_t all, notLinked, groups, withoutId, incomplete;
    };
    const std::vector<Case> cases = {
        {"one name with an identity is an ordinary file",
         {Info(kKindRegular, 0, 10, 1, 5)},
         10,
         10,
         0,
         0,
         0},
        {"two names without identity: ordinary, counted apart",
         {Info(kKindRegular, 0, 10, 2, 0)},
         10,
         10,
         0,
         10,
         0},
        {"all three names of a file: one complete group",
         {Info(kKindRegular, 0, 30, 3, 9), Info(kKindRegular, 0, 30, 3, 9),
          Info(kKindRegular, 0, 30, 3, 9)},
         90,
         0,
         30,
         0,
         0},
        {"two of three names: an incomplete group",
         {Info(kKindRegular, 0, 30, 3, 11), Info(kKindRegular, 0, 30, 3, 11)},
         60,
         0,
         30,
         0,
         30},
        {"a complete and an incomplete group",
         {Info(kKindRegular, 0, 7, 3, 20), Info(kKindRegular, 0, 5, 2, 21),
          Info(kKindRegular, 0, 7, 3, 20), Info(kKindRegular, 0, 5, 2, 21)},
         24,
         0,
         12,
         0,
         7},
    };
    for (const Case& c : cases) {
        ObjectCatalogue catalogue;
        int n = 0;
        for (const ObjectInfo& info : c.entries) {
            catalogue.add_entry(u"/", U("f" + std::to_string(n++)), u"/", u"", info, 0);
        }
        catalogue.update_link_totals();
        EXPECT_EQ(catalogue.allocated_sum(kSumAll), c.all) << c.what;
        EXPECT_EQ(catalogue.allocated_sum(kSumNotLinked), c.notLinked) << c.what;
        EXPECT_EQ(catalogue.allocated_sum(kSumLinkGroups), c.groups) << c.what;
        EXPECT_EQ(catalogue.allocated_sum(kSumLinksWithoutId), c.withoutId) << c.what;
        EXPECT_EQ(catalogue.allocated_sum(kSumIncompleteGroups), c.incomplete) << c.what;
        EXPECT_EQ(catalogue.estimate_sum(kSumIncompleteGroups), 2 * c.incomplete) << c.what;
        EXPECT_EQ(catalogue.estimate_sum(kSumAll), 2 * c.all) << c.what;
    }
}

TEST(ObjectCatalogue, NextItemStaysOnAnEntryUntilItsStateLeavesThePendingSet) {
    ObjectCatalogue catalogue;
    catalogue.add_entry(u"/src/", u"a", u"/dst/", u"other", Info(kKindRegular), 0);
    catalogue.add_entry(u"/src/", u"b", u"/dst/", u"b", Info(kKindRegular), 5);
    catalogue.add_entry(u"/src/", u"c", u"/dst/", u"c", Info(kKindRegular), 2);
    EXPECT_EQ(catalogue.settled_count(), 2u);
    EXPECT_EQ(catalogue.result_count(), 1u);
    auto cursor = catalogue.next_item();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->item->source_name, u"a");
    EXPECT_EQ(cursor->item->destination_name, u"a");
    EXPECT_EQ(cursor->item->source_directory, u"/src/");
    EXPECT_EQ(cursor->item->destination_directory, u"/dst/");
    cursor->item->set_state(10);
    catalogue.write_back_state();
    EXPECT_EQ(catalogue.next_item()->item->source_name, u"a");
    EXPECT_EQ(catalogue.current_item()->mark_done(), 10);
    catalogue.write_back_state();
    EXPECT_EQ(catalogue.entry_at(0)->state, 3);
    EXPECT_EQ(catalogue.settled_count(), 3u);
    EXPECT_EQ(catalogue.result_count(), 2u);
    // b (state 5) is done with; c (state 2) is next.
    EXPECT_EQ(catalogue.next_item()->item->source_name, u"c");
    catalogue.current_item()->set_state(23);
    catalogue.write_back_state();
    EXPECT_EQ(catalogue.next_item(), nullptr);
    EXPECT_EQ(catalogue.settled_count(), 2u);
}

TEST(ObjectCatalogue, ItemsMarkTheirOutcome) {
    struct Case {
        int32_t state;
        int32_t done;
        int32_t finishFailed;
    };
    for (const Case& c : {Case{10, 3, 4}, Case{11, 1, 9}, Case{12, 1, 9}, Case{0, 0, 0},
                          Case{2, 2, 2}, Case{23, 23, 23}}) {
        CatalogueItem item;
        item.state = c.state;
        EXPECT_EQ(item.mark_done(), c.state);
        EXPECT_EQ(item.state, c.done);
        item.state = c.state;
        EXPECT_EQ(item.mark_finish_failed(), c.state);
        EXPECT_EQ(item.state, c.finishFailed);
    }
}

TEST(ObjectCatalogue, FiltersSelectByKindAndFlag) {
    ObjectCatalogue catalogue;
    catalogue.add_entry(u"/d/", u"dir", u"/", u"", Info(kKindDirectory), 0);
    catalogue.add_entry(u"/d/", u"link", u"/", u"", Info(kKindLink), 0);
    catalogue.add_entry(u"/d/", u"packed", u"/", u"", Info(kKindRegular, kFlagCompressed), 0);
    catalogue.add_entry(u"/d/", u"plain", u"/", u"", Info(kKindRegular), 0);
    catalogue.add_entry(u"/d/", u"fifo", u"/", u"", Info(kKindSpecial), 0);
    MoverContainerObjectsList* view = catalogue.objects_view();
    EXPECT_EQ(view, catalogue.objects_view());
    struct Case {
        uint32_t mask;
        std::vector<UString> names;
    };
    const std::vector<Case> cases = {
        {kKindDirectory << 16, {}},
        {kKindLink << 16, {u"link"}},
        {(kKindRegular << 16) | kFlagCompressed, {u"packed"}},
        {kKindRegular << 16, {}},
        {(kKindLink | kKindSpecial) << 16, {u"link", u"fifo"}},
        {kFlagCompressed, {}},
    };
    for (const Case& c : cases) {
        view->set_filter(c.mask);
        std::vector<UString> names;
        for (uint32_t i = 0; i < view->count(); ++i) {
            names.push_back(view->name(i));
            EXPECT_EQ(view->directory(i), u"/d/");
            EXPECT_EQ(view->path(i), u"/d/" + view->name(i));
        }
        EXPECT_EQ(names, c.names) << std::hex << c.mask;
    }
    view->set_filter((kKindRegular << 16) | kFlagCompressed);
    EXPECT_EQ(view->flags(0), (kKindRegular << 16) | kFlagCompressed);
}

TEST(ObjectCatalogue, DirectoryNumbersTellPathsApartBeyondHashesAnd16Bits) {
    ObjectCatalogue catalogue;
    EXPECT_EQ(catalogue.directory_number(u"/a/"), catalogue.directory_number(u"/a/"));
    // Enough paths for two of them to share a 32-bit hash, and more than 65536 numbers.
    std::unordered_map<uint32_t, UString> byHash;
    UString first;
    UString second;
    for (uint32_t n = 0; n < 300000 && first.empty(); ++n) {
        const UString path = U("/d" + std::to_string(n) + "/");
        auto [it, made] = byHash.emplace(ObjectCatalogue::directory_hash(path), path);
        if (!made) {
            first = it->second;
            second = path;
        }
    }
    ASSERT_FALSE(first.empty()) << "no two paths of one hash found";
    const uint32_t a = catalogue.directory_number(first);
    const uint32_t b = catalogue.directory_number(second);
    EXPECT_NE(a, b);
    EXPECT_EQ(catalogue.directory_at(a), first);
    EXPECT_EQ(catalogue.directory_at(b), second);
    for (uint32_t n = 0; n < 70000; ++n) {
        (void)catalogue.directory_number(U("/many" + std::to_string(n) + "/"));
    }
    const uint32_t late = catalogue.directory_number(u"/late/");
    EXPECT_GT(late, 65535u);
    EXPECT_EQ(catalogue.directory_at(late), u"/late/");
    catalogue.add_entry(u"/late/", u"x", u"/a/", u"x", Info(kKindRegular), 0);
    EXPECT_EQ(catalogue.next_item()->item->source_directory, u"/late/");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
