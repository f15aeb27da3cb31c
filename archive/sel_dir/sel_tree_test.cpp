// The selection tree's own cases: merging selections of one directory, the selection directory's
// operations, identities, reference containers, the climb to a POSIX root, and lifetimes.
#include <gtest/gtest.h>

#include <set>

#include "archive/sel_dir/sel_dir.h"
#include "archive/sel_dir/selection_dir.h"
#include "archive/sel_dir/testing/selection_walk.h"
#include "file/backup/testing/memory_streams.h"
#include "file/driver_requests.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using SelTesting::KindDir;
using SelTesting::KindSpec;
using SelTesting::Names;
using SelTesting::Narrow;
using SelTesting::OpenAt;
using SelTesting::Wide;
using SelTesting::WideList;
using Strings = std::vector<std::string>;

// The callback for the select_locations tests. Its answers do not depend on its arguments, so
// differences in the results come from the locations and their identities.
class AcceptAll : public SelectionCallback {
public:
    bool accept_dir(int32_t, rio_dir*, i_dir::iterator*, const UString&, const UString&) override {
        return true;
    }
    bool accept_file(int32_t, rio_dir*, const file_identifier*, i_dir::iterator*,
                     const UString&) override {
        return true;
    }
    bool match_mask(rio_dir*, const char16_t*, const UString&) override { return false; }
};

// The location's smart pointer takes over dir, so callers pass a fresh object from new and do not
// delete it. The other fields keep their defaults.
SelLocation Whole(rio_dir* dir) {
    SelLocation location;
    location.dir.reset(dir);
    return location;
}

class SelTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.MakeDir("base");
        box.WriteFile("base/top.txt", "top of the tree\n");
        box.MakeDir("base/a");
        box.WriteFile("base/a/x.txt", "x\n");
        box.WriteFile("base/a/y.txt", "why\n");
        box.MakeDir("base/a/b");
        box.WriteFile("base/a/b/deep.txt", "deep\n");
        box.WriteFile("base/a/w.txt", "double u\n");
        box.MakeDir("base/d");
    }
    // The caller owns the result, which is null when the lists select nothing. base is a fixture
    // member and outlives every selection made in a test body.
    std::unique_ptr<ri_dir> Select(const Strings& includes, const Strings& excludes = {}) {
        return std::unique_ptr<ri_dir>(select_paths(&base, WideList(includes), WideList(excludes)));
    }
    std::string Path(const std::string& rel) { return box.File("base/" + rel); }

    // box comes before base because base's initialiser calls box.File, and so that the sandbox is
    // destroyed last. base is constructed before SetUp has made the directory it names, so nothing
    // may list it earlier.
    TestSupport::Sandbox box;
    posix_dir base{box.File("base")};
};

TEST_F(SelTreeTest, FilesOfOneDirectoryShareOneChainInTheOrderSelected) {
    {
        std::unique_ptr<ri_dir> selection = Select({"a/x.txt", "a/y.txt"});
        ASSERT_NE(selection, nullptr);
        std::unique_ptr<i_dir> a = OpenAt(*selection, Path("a"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Names(*a), (Strings{"x.txt", "y.txt"}));
        std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(Names(*top), Strings{"a"});
    }
    // The same two files the other way round: the names follow the include list, not the alphabet
    // or the disk.
    std::unique_ptr<ri_dir> reversed = Select({"a/y.txt", "a/x.txt"});
    std::unique_ptr<i_dir> a = OpenAt(*reversed, Path("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Names(*a), (Strings{"y.txt", "x.txt"}));
}

TEST_F(SelTreeTest, SelectingTheDirectoryAfterItsFilesTakesItWholeUnderItsFilter) {
    // The file includes come first, so a begins as a chain of two chosen files and has to become a
    // whole directory when the third include names it. w.txt then appears although no include
    // names it, and b stays out through the exclude.
    std::unique_ptr<ri_dir> selection = Select({"a/x.txt", "a/y.txt", "a"}, {"a/b"});
    std::unique_ptr<i_dir> a = OpenAt(*selection, Path("a"));
    ASSERT_NE(a, nullptr);
    posix_dir real(Path("a"));
    Strings want;
    for (const std::string& name : SelTesting::ListingOrder(real)) {
        if (name != "b") {
            want.push_back(name);
        }
    }
    EXPECT_EQ(Names(*a), want);
}

TEST_F(SelTreeTest, TheSameFileTwiceIsOneChild) {
    std::unique_ptr<ri_dir> selection = Select({"top.txt", "top.txt", "a/x.txt", "a/x.txt"});
    std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Names(*top), (Strings{"top.txt", "a"}));
    std::unique_ptr<i_dir> a = OpenAt(*selection, Path("a"));
    EXPECT_EQ(Names(*a), Strings{"x.txt"});
}

TEST_F(SelTreeTest, DotOpensTheSameNodeAndUnselectedNamesOnlyFind) {
    std::unique_ptr<ri_dir> selection = Select({"a", "top.txt"});
    std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
    ASSERT_NE(top, nullptr);
    // Opening "." creates a second directory object over the same node, which is why relation
    // answers 0 below.
    std::unique_ptr<i_dir> again(top->open_dir(u"."));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Narrow(again->path()), Narrow(top->path()));
    EXPECT_EQ(Names(*again), Names(*top));
    EXPECT_EQ(top->relation(again.get()), 0);
    // d exists on disk but is not selected.
    std::unique_ptr<i_dir> d(top->open_dir(u"d"));
    EXPECT_EQ(d, nullptr);
    // open_dir scans the listing, so it sees selected children only. find resolves the name
    // through the node instead, and so still describes d.
    std::unique_ptr<i_dir::iterator> found(top->find(u"d"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Narrow(found->name()), "d");
    EXPECT_GE(found->type(), 0x80u);
    std::unique_ptr<i_dir> a(top->open_dir(u"a"));
    ASSERT_NE(a, nullptr);
    // The answer depends on the direction: 1 when the argument lies below the receiver, 2 when it
    // lies above.
    EXPECT_EQ(top->relation(a.get()), 1);
    EXPECT_EQ(a->relation(top.get()), 2);
}

TEST_F(SelTreeTest, DotEntriesOfAListingAreNotSelected) {
    SelTesting::DottedDir dotted(box.File("base"));
    // base holds top.txt, a and d; a count of five shows that the wrapper really adds two dot
    // entries, without which the test would prove nothing.
    ASSERT_EQ(SelTesting::ListingOrder(dotted).size(), 5u);
    std::unique_ptr<ri_dir> selection(select_paths(&dotted, {u""}, {u"top.txt"}));
    ASSERT_NE(selection, nullptr);
    std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
    ASSERT_NE(top, nullptr);
    std::set<std::string> names;
    for (const std::string& name : Names(*top)) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"a", "d"}));
}

TEST_F(SelTreeTest, FilesOpenThroughTheSelectionAndDirectoriesDoNot) {
    std::unique_ptr<ri_dir> selection = Select({"a", "top.txt"});
    std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
    ASSERT_NE(top, nullptr);
    std::unique_ptr<i_dir::iterator> it(top->list());
    int files = 0, dirs = 0;
    for (; it->ok(); it->next()) {
        // Tried on each entry before its type is looked at. it->type() records its error on the
        // iterator, so top->last_error() below still belongs to this open.
        std::unique_ptr<i_file> file(top->open_file_at(it.get()));
        if (it->type() >= 0x80) {
            ++dirs;
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(top->last_error().GetCode(), file_error::open);
            continue;
        }
        ++files;
        ASSERT_NE(file, nullptr);
        char bytes[64] = {};
        uint32_t count = 0;
        file->read(bytes, sizeof bytes, count);
        EXPECT_EQ(std::string(bytes, count), "top of the tree\n");
        std::unique_ptr<file_identifier> id(it->identifier());
        std::unique_ptr<i_file> byId(top->open_file_by_id(id.get()));
        EXPECT_NE(byId, nullptr);
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(dirs, 1);
    // Not supported by name.
    EXPECT_EQ(std::unique_ptr<i_file>(top->open_file(u"top.txt")), nullptr);
}

TEST_F(SelTreeTest, AClosedEmptyDirectoryEndsAtOnce) {
    DirRef node = make_counted<SelectedDir>(&base, nullptr, UString(), 0, false);
    node->close_children();
    // With no child added before the close, the iterator starts out invalid, and list() turns that
    // into an iterator already at end_of_file rather than a null one.
    EXPECT_FALSE(node->children_iterator(true)->valid());
    selection_dir dir(node);
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    // Adding a child opens it again.
    std::unique_ptr<i_dir::iterator> entry(base.find(u"top.txt"));
    node->add_child(node_for_entry(&base, entry.get(), nullptr, node->path(), 0));
    EXPECT_EQ(Names(dir), Strings{"top.txt"});
}

TEST_F(SelTreeTest, PlainDirectoriesHaveTheEmptyIdentity) {
    std::unique_ptr<ri_dir> selection = Select({"a"});
    std::unique_ptr<i_dir> a = OpenAt(*selection, Path("a"));
    ASSERT_NE(a, nullptr);
    arid_request request;
    // Filled in beforehand so that the empty result shows control wrote the field.
    request.identity = "stale";
    a->control(&request);
    EXPECT_TRUE(a->ok());
    EXPECT_EQ(request.identity, "");
    // The tag sits in the first word of a request. One that selection_dir does not recognise goes
    // on to ri_dir::control, which answers not_supported.
    uint32_t other[2] = {control_tag("XXXX"), 0};
    a->control(other);
    EXPECT_EQ(a->last_error().GetCode(), file_error::not_supported);
}

TEST_F(SelTreeTest, SourcesOfTwoIdentitiesNeverMerge) {
    AcceptAll callback;
    SelLocationList locations;
    // The first two locations share a path and differ in identity; the third shares the identity
    // of the first and lies below it. Merging by path alone would leave one top, and no merging at
    // all would leave three.
    locations.push_back(Whole(new KindDir({Path("a"), "A", 0})));
    locations.push_back(Whole(new KindDir({Path("a"), "B", 0})));
    locations.push_back(Whole(new KindDir({Path("a/b"), "A", 0})));
    Common::Error error;
    std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, &error));
    ASSERT_NE(selection, nullptr);
    EXPECT_FALSE(error);
    std::unique_ptr<i_dir::iterator> it(selection->list());
    std::vector<std::string> identities;
    for (; it->ok(); it->next()) {
        std::unique_ptr<file_identifier> id(it->identifier());
        std::unique_ptr<i_dir> top(selection->open_dir_by_id(id.get()));
        ASSERT_NE(top, nullptr);
        arid_request request;
        top->control(&request);
        identities.push_back(request.identity);
    }
    // One top per identity: a/b of A went into A's tree.
    EXPECT_EQ(identities, (Strings{"A", "B"}));
}

TEST_F(SelTreeTest, TheClimbEndsAtThePosixRoot) {
    posix_dir slash("/");
    // The exclude names nothing on disk and serves only to make the empty include count as a
    // request; {""} without excludes gives a null selection.
    std::unique_ptr<ri_dir> selection(select_paths(&slash, {u""}, {u"no-such-entry-here"}));
    ASSERT_NE(selection, nullptr);
    std::unique_ptr<i_dir::iterator> it(selection->list());
    ASSERT_TRUE(it->ok());
    EXPECT_EQ(Narrow(it->name()), "/");
    // "/" is the selected directory itself, taken whole, not a chain of "/" below "/".
    std::unique_ptr<file_identifier> id(it->identifier());
    std::unique_ptr<i_dir> top(selection->open_dir_by_id(id.get()));
    ASSERT_NE(top, nullptr);
    const Strings names = Names(*top);
    EXPECT_EQ(std::count(names.begin(), names.end(), "/"), 0);
    // An entry named "/" would mean that the climb had added a level above the root; more than one
    // name shows that the real contents are listed.
    EXPECT_GT(names.size(), 1u);
    it->next();
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
}

TEST_F(SelTreeTest, ReferenceContainers) {
    // P's entry q designates Q and Q's entry p designates P: containers of two identities
    // that refer to each other. R's first entry is a directory of its own identity. S's entry t
    // designates the plain directory T.
    for (const char* dir : {"P", "P/q", "Q", "Q/p", "R", "R/r1", "S", "S/t", "T"}) {
        box.MakeDir(dir);
    }
    box.WriteFile("R/r1/file.txt", "r\n");
    box.WriteFile("T/one.txt", "1\n");
    // Maps the full path of an entry to the path, identity and kind of the directory it
    // designates. Every KindDir created in this test shares the one table.
    auto redirects = std::make_shared<SelTesting::Redirects>();
    (*redirects)[box.File("P/q")] = {box.File("Q"), "Y", 143};
    (*redirects)[box.File("Q/p")] = {box.File("P"), "X", 143};
    (*redirects)[box.File("S/t")] = {box.File("T"), "Z", 0};
    AcceptAll callback;
    {
        SelLocationList locations;
        // Only P is given; Q is reached through P/q and leads back to P. Following references
        // without remembering the ones already met would not end.
        locations.push_back(Whole(new KindDir({box.File("P"), "X", 143}, redirects)));
        Common::Error error;
        std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, &error));
        ASSERT_NE(selection, nullptr);
        EXPECT_FALSE(error);
        std::unique_ptr<i_dir::iterator> it(selection->list());
        Strings paths;
        for (; it->ok(); it->next()) {
            std::unique_ptr<file_identifier> id(it->identifier());
            std::unique_ptr<i_dir> top(selection->open_dir_by_id(id.get()));
            ASSERT_NE(top, nullptr);
            paths.push_back(Narrow(top->path()));
            uint32_t code = 0;
            // The reference entries do not appear as children, so both tops list nothing. The code
            // tells a normal end from a read that failed.
            EXPECT_EQ(Names(*top, &code), Strings{});
            EXPECT_EQ(code, file_error::end_of_file);
        }
        EXPECT_EQ(paths, (Strings{box.File("Q") + "/", box.File("P") + "/"}));
    }
    {
        SelLocationList locations;
        locations.push_back(Whole(new KindDir({box.File("R"), "X", 143}, redirects)));
        std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, nullptr));
        ASSERT_NE(selection, nullptr);
        // r1 is not in the table of redirects, so it stays an ordinary child and R is the only
        // top.
        EXPECT_EQ(Names(*selection), Strings{"R"});
        std::unique_ptr<i_dir> r(selection->open_dir(u"R"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Names(*r), Strings{"r1"});
    }
    {
        SelLocationList locations;
        locations.push_back(Whole(new KindDir({box.File("S"), "X", 143}, redirects)));
        std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, nullptr));
        ASSERT_NE(selection, nullptr);
        std::unique_ptr<i_dir::iterator> it(selection->list());
        ASSERT_TRUE(it->ok());
        EXPECT_EQ(Narrow(it->name()), "S");
        std::unique_ptr<file_identifier> id(it->identifier());
        std::unique_ptr<i_dir> s(selection->open_dir_by_id(id.get()));
        ASSERT_NE(s, nullptr);
        // t is a reference and is left out of S; what it designates shows up as a tree of its own,
        // where T's single file is found.
        EXPECT_EQ(Names(*s), Strings{});
        std::map<std::string, SelTesting::Seen> below;
        SelTesting::WalkBelow(*selection, box.File("T"), below);
        EXPECT_EQ(below.size(), 1u);
        EXPECT_EQ(below.count("one.txt"), 1u);
    }
}

TEST_F(SelTreeTest, NamespaceContainersWriteNoBackup) {
    BackupTesting::RecordingSink sink;
    backup_sink record;
    record.factory = &sink;
    // Each kind must succeed without opening a stream: the false error says that nothing failed,
    // and the sink is checked before the plain directory uses it.
    for (uint32_t kind : {138u, 139u, 140u, 141u}) {
        DirRef node = make_counted<SelectedDir>(new KindDir({Path("a"), "", kind}), nullptr,
                                                UString(), 0, true);
        EXPECT_FALSE(node->backup_to(record)) << kind;
    }
    EXPECT_TRUE(sink.streams.empty());
    // The counterpart: a plain directory does write to the same sink, so the empty list above is
    // not due to a sink that records nothing.
    DirRef plain = make_counted<SelectedDir>(&base, nullptr, UString(), 0, false);
    EXPECT_FALSE(plain->backup_to(record));
    EXPECT_FALSE(sink.streams.empty());
}

TEST_F(SelTreeTest, IteratorsIdentifiersAndSubdirectoriesOutliveTheirDirectory) {
    // Declared outside the block so that they survive the selection and top. After it, the nodes
    // live only through the references these objects hold.
    std::unique_ptr<i_dir::iterator> chain, whole, self;
    std::unique_ptr<file_identifier> id;
    std::unique_ptr<i_dir> a;
    {
        std::unique_ptr<ri_dir> selection = Select({"a", "top.txt"}, {"a/b"});
        std::unique_ptr<i_dir> top = OpenAt(*selection, Path(""));
        ASSERT_NE(top, nullptr);
        chain.reset(top->list());
        a.reset(top->open_dir(u"a"));
        ASSERT_NE(a, nullptr);
        whole.reset(a->list());
        std::unique_ptr<i_dir> again(a->open_dir(u"."));
        self.reset(again->self_entry());
        std::unique_ptr<i_dir::iterator> it(top->list());
        id.reset(it->identifier());
    }
    Strings names;
    for (; chain->ok(); chain->next()) {
        names.push_back(Narrow(chain->name()));
    }
    EXPECT_EQ(names, (Strings{"a", "top.txt"}));
    names.clear();
    for (; whole->ok(); whole->next()) {
        names.push_back(Narrow(whole->name()));
    }
    // a holds x.txt, y.txt, w.txt and b; the exclude takes out b and leaves three. The listing is
    // walked here, after the selection it came from is gone.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "b"), 0);
    EXPECT_EQ(Narrow(self->name()), "a");
    std::unique_ptr<file_identifier> copy(id->clone());
    // a goes first; the copy, the identifier and the iterators are destroyed later, at the end of
    // the test, and must not need it.
    a.reset();
    EXPECT_NE(copy, nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
