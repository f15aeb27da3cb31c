// The file browser over trees made by the shell: what each item says about its entry (type,
// name, hidden flag, path, child state) against find and stat, link targets against
// readlink -f, the sort order, the type texts and the visibility by type mask and filters,
// the filters' matching against Python's fnmatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/testing/file_tree.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::ChildrenByName;
using FileBrowserTesting::Trimmed;
using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;

using FileBrowserTesting::Quote;

// The lines of a command's output.
std::vector<std::string> Lines(const std::string& command) {
    std::string out;
    // A failing command is reported together with its output, but the test goes on with the lines
    // it got. An empty output gives an empty list.
    EXPECT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Output(const std::string& command) {
    // With true the text comes without its final newline, so it can be compared directly with a
    // path or a type text.
    return FileBrowserTesting::Output(command, true);
}

// The file type the browser should see for find's %y letter.
int32_t TypeOfLetter(char letter) {
    switch (letter) {
        case 'f':
            return 0;
        case 'c':
            return 1;
        case 'b':
            return 2;
        case 'p':
            return 3;
        case 's':
            return 4;
        case 'l':
            return 5;
        case 'd':
            return 128;
        default:
            // No item has the type -2. The value is kept apart from -1, which an item not yet
            // loaded reports, so an unknown letter can never pass as a match.
            return -2;
    }
}

// And for stat's %F text.
int32_t TypeOfStatText(const std::string& text) {
    // stat words an empty plain file differently from one with content; both are type 0. The texts
    // are the English ones.
    static const std::map<std::string, int32_t> kTypes = {{"regular file", 0},
                                                          {"regular empty file", 0},
                                                          {"character special file", 1},
                                                          {"block special file", 2},
                                                          {"fifo", 3},
                                                          {"socket", 4},
                                                          {"symbolic link", 5},
                                                          {"directory", 128}};
    const auto found = kTypes.find(text);
    return found != kTypes.end() ? found->second : -2;
}

struct Tree : ::testing::Test {
    Tree() {
        top = box.File("top");
        // The commands stop at the first failure. Locking the folder comes last, as its inner
        // entries could not be made afterwards without root. link_chain points to another link,
        // dangling to nothing, and two names start with a dot.
        TestSupport::ShellChecked(
            "set -e; cd " + Quote(box.path()) +
            "; mkdir -p top/sub/nested top/.dotdir "
            "top/emptydir top/locked/inner; cd top; echo a > name.txt; echo b > noext; "
            "echo c > .profile; echo d > archive.tar.gz; echo e > sub/nested/deep.TXT; "
            "echo f > other.txt; touch locked/inner/x; ln -s name.txt link_file; "
            "ln -s sub link_dir; ln -s missing dangling; ln -s link_file link_chain; "
            "mkfifo fifo; python3 -c \"import socket; s=socket.socket(socket.AF_UNIX); "
            "s.bind('sock')\"; chmod 000 locked");
        // Device nodes need a privilege, so failing to make them is no error; the tests look at
        // the flag before they ask for chr and blk.
        devices = TestSupport::Shell("cd " + Quote(top) +
                                     " && mknod chr c 1 3 && mknod blk b 7 250") == 0;
        directory = std::make_unique<posix_dir>(top);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
    }
    // The locked folder gets its permissions back before the sandbox member is destroyed, since an
    // ordinary user could not empty it otherwise.
    ~Tree() override { (void)TestSupport::Shell("chmod -R u+rwx " + Quote(top)); }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    std::string top;
    bool devices = false;
    std::unique_ptr<posix_dir> directory;
    Processor::ObjectRef<FXQFileBrowser> browser;
};

TEST_F(Tree, EachChildSaysWhatFindAndStatSay) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    // Each line is the type letter, a space and the name, as in "f name.txt", so the name starts
    // at position 2. find does not follow links here, so a link has the letter l whatever it
    // points to.
    const std::vector<std::string> found =
        Lines("find " + Quote(top) + " -mindepth 1 -maxdepth 1 -printf '%y %f\\n'");
    // The fixture makes 15 entries in this folder, 17 with the device nodes. The lower bound keeps
    // the loop below from passing on an empty or broken listing.
    ASSERT_GE(found.size(), 14u);
    // The hidden entries count as well: the browser is expected to list them and leave the hiding
    // to its callers.
    EXPECT_EQ(children.size(), found.size());
    for (const std::string& line : found) {
        const char letter = line[0];
        const std::string name = line.substr(2);
        SCOPED_TRACE(name);
        ASSERT_TRUE(children.count(name) == 1);
        const FXQFileBrowserItem& item = *children[name];
        const std::string full = top + "/" + name;
        EXPECT_EQ(item.getFileType(), TypeOfLetter(letter));
        // The same type from a second command, so that a wrong entry in one of the two translation
        // tables shows.
        EXPECT_EQ(item.getFileType(), TypeOfStatText(Output("stat -c %F " + Quote(full))));
        EXPECT_EQ((item.getFlags() & FXQFileBrowserItem::HIDDEN) != 0, name[0] == '.');
        EXPECT_TRUE((item.getFlags() & FXQFileBrowserItem::LOADED) != 0);
        if (letter == 'l') {
            // A link answers for its target; a dangling one has none.
            const bool dangling = TestSupport::Shell("test -e " + Quote(full)) != 0;
            const FXQFileBrowserItem* target = item.getLinkTarget();
            EXPECT_EQ(target == nullptr, dangling);
            // A dangling link answers an empty path and the type 0 of a plain file, rather than
            // its own path and type 5.
            EXPECT_EQ(Trimmed(Utf8(item.getPath())),
                      dangling ? std::string() : Output("readlink -f " + Quote(full)));
            EXPECT_EQ(item.getType(),
                      dangling ? 0 : TypeOfStatText(Output("stat -L -c %F " + Quote(full))));
            // isDirectory looks through the link at the target, whereas isFolder goes by the
            // link's own type 5, which is below 128. For link_dir the first is therefore true and
            // the second false.
            EXPECT_EQ(item.isDirectory(),
                      !dangling && TestSupport::Shell("test -d " + Quote(full)) == 0);
            EXPECT_FALSE(item.isFolder());  // never walked into
            continue;
        }
        // An item that is no link is its own target, so callers can ask for the target without
        // testing for a link first.
        EXPECT_EQ(item.getLinkTarget(), &item);
        EXPECT_EQ(Trimmed(Utf8(item.getPath())), full);
        EXPECT_EQ(Utf8(item.getName()), name);
        if (letter == 'd') {
            const bool empty =
                Output("find " + Quote(full) + " -mindepth 1 -maxdepth 1 | head -1").empty();
            // 1 says that there is at least one entry, 0 that there is none; emptydir and .dotdir
            // are the empty ones.
            EXPECT_EQ(item.hasChildren(), empty ? 0 : 1);
            EXPECT_TRUE(item.isContainer());
            EXPECT_TRUE(item.isFolderType());
        } else {
            // For anything that is no container the item says "not known" (2) and not "none" (0).
            EXPECT_EQ(item.hasChildren(), 2);
            EXPECT_FALSE(item.isContainer());
        }
    }
    if (!devices) {
        GTEST_LOG_(INFO) << "mknod is not permitted here: no device nodes in the tree";
    }
}

TEST_F(Tree, NestedFoldersListTheirOwnEntries) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    auto sub = ChildrenByName(*browser, children["sub"].get());
    ASSERT_EQ(sub.size(), 1u);
    auto nested = ChildrenByName(*browser, sub["nested"].get());
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(Utf8(nested.begin()->second->getPath()), top + "/sub/nested/deep.TXT");
    // Relations: the folder contains its descendants, not the other way round.
    EXPECT_EQ(children["sub"]->getRelation(nested.begin()->second.get()), 2);
    EXPECT_EQ(children["sub"]->getRelation(sub["nested"].get()), 2);
    EXPECT_EQ(sub["nested"]->getRelation(children["sub"].get()), 0);
    EXPECT_EQ(nested.begin()->second->getRelation(children["sub"].get()), 0);
    EXPECT_EQ(children["sub"]->getRelation(children["sub"].get()), 1);
    // The empty folder lists nothing and is then known to be childless.
    EXPECT_TRUE(ChildrenByName(*browser, children["emptydir"].get()).empty());
    // Asked after the listing on purpose, as it is the empty listing that settles the answer.
    EXPECT_FALSE(browser->hasChildren(children["emptydir"].get()));
}

TEST_F(Tree, ItemsByNameAreSameEntriesRegardlessOfCase) {
    // The last argument decides what happens when no such entry exists: with false an item is made
    // all the same, with true the answer is null, as the name "absent" shows further down.
    std::unique_ptr<FXQBrowserItem> byName(
        browser->createItemByName(browser->getRoot(), Wide("NAME.TXT"), false));
    auto children = ChildrenByName(*browser, browser->getRoot());
    ASSERT_NE(byName, nullptr);
    const auto* item = fxqFileItem(byName.get());
    // posix names are case-sensitive, so the entry is not there: an unloaded item by name.
    EXPECT_EQ(item->getFileType(), -1);
    std::unique_ptr<FXQBrowserItem> exact(
        browser->createItemByName(browser->getRoot(), Wide("name.txt"), true));
    ASSERT_NE(exact, nullptr);
    EXPECT_TRUE(children["name.txt"]->isSameEntry(exact.get()));
    EXPECT_EQ(browser->createItemByName(browser->getRoot(), Wide("absent"), true), nullptr);
    // Two unloaded items by name in one folder compare by upper-cased name.
    const FXQFileBrowserItem lower(directory.get(), Wide("abc.txt"), false);
    const FXQFileBrowserItem upper(directory.get(), Wide("ABC.TXT"), false);
    EXPECT_TRUE(lower.isSameEntry(&upper));
    // The item by name loads when asked and then is the listed entry.
    const FXQFileBrowserItem later(directory.get(), Wide("other.txt"), false);
    EXPECT_TRUE(later.isValid());
    // getType gives the plain file's 0, where getFileType on an item that is not loaded would give
    // -1.
    EXPECT_EQ(later.getType(), 0);
    EXPECT_TRUE(children["other.txt"]->isSameEntry(&later));
}

TEST_F(Tree, ItemsByIdentifierAndEntriesThatVanish) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    // An item made from an identifier looks its entry up at once.
    const FXQFileBrowserItem byId(directory.get(), children["name.txt"]->getIdentifier());
    EXPECT_EQ(byId.getFileType(), 0);
    EXPECT_EQ(Utf8(byId.getName()), "name.txt");
    EXPECT_TRUE(byId.isSameEntry(children["name.txt"].get()));
    // Items of other base data are other entries.
    FXQFileBrowserItem other(*children["name.txt"]);
    other.data = 7;
    EXPECT_FALSE(other.isSameEntry(children["name.txt"].get()));
    // A removed file: refreshing marks it gone, and it is no longer valid.
    FXQFileBrowserItem& file = *children["other.txt"];
    TestSupport::ShellChecked("rm " + Quote(top + "/other.txt"));
    // refresh reads the entry anew and answers false when that fails. The GONE flag is what tells
    // a vanished entry from one that could not be read for another reason.
    EXPECT_FALSE(file.refresh());
    EXPECT_NE(file.getFlags() & FXQFileBrowserItem::GONE, 0u);
    EXPECT_FALSE(file.isValid());
    // A removed folder: listing it marks it gone.
    FXQFileBrowserItem& folder = *children["emptydir"];
    TestSupport::ShellChecked("rmdir " + Quote(top + "/emptydir"));
    // The iterator belongs to the caller, so it is put into a unique_ptr even though null is
    // expected; an unexpected one would be freed.
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(folder.openEntries()), nullptr);
    EXPECT_NE(folder.getFlags() & FXQFileBrowserItem::GONE, 0u);
    // The second attempt starts with the flag already set and must give null as well.
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(folder.openEntries()), nullptr);
}

TEST_F(Tree, DropLinkTargetResolvesAgainOnlyOnce) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    FXQFileBrowserItem& link = *children["link_file"];
    ASSERT_NE(link.getLinkTarget(), nullptr);
    // The name is the target's: the item for link_file answers name.txt, while its entry name
    // stays link_file.
    EXPECT_EQ(Utf8(link.getName()), "name.txt");
    // The n option makes ln replace the link itself and never follow it into a folder.
    TestSupport::ShellChecked("cd " + Quote(top) + " && ln -sfn other.txt link_file");
    EXPECT_EQ(Utf8(link.getName()), "name.txt");  // kept until dropped
    link.dropLinkTarget();
    EXPECT_EQ(Utf8(link.getName()), "other.txt");
    EXPECT_EQ(Utf8(link.getPath()), Output("readlink -f " + Quote(top + "/link_file")));
    // link_chain leads through link_file, so from here on it ends at noext. Its target is compared
    // at the end with what readlink says at that moment.
    TestSupport::ShellChecked("cd " + Quote(top) + " && ln -sfn noext link_file");
    link.dropLinkTarget();  // the second drop does nothing
    EXPECT_EQ(Utf8(link.getName()), "other.txt");
    // A chain of links ends at the last target.
    EXPECT_EQ(Utf8(children["link_chain"]->getPath()),
              Output("readlink -f " + Quote(top + "/link_chain")));
}

TEST_F(Tree, SortingPutsFoldersBeforeFilesAndUnloadedItemsWithFiles) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    // An item of type -1 whose name has no entry at all. The comparison has to rank it without
    // asking the file layer.
    const FXQFileBrowserItem unloaded(directory.get(), Wide("zz-not-loaded"), false);
    std::vector<const FXQFileBrowserItem*> items;
    for (auto& [name, item] : children) {
        items.push_back(item.get());
    }
    // The list holds bare pointers; the children map and the local item own what they point to and
    // outlive it.
    items.push_back(&unloaded);
    // Just type 128 counts as a folder. A link to a folder has type 5 and ranks with the files,
    // and so does the unloaded item with its -1.
    auto rank = [](const FXQFileBrowserItem* item) { return item->getFileType() == 128 ? 1 : 0; };
    for (const FXQFileBrowserItem* a : items) {
        for (const FXQFileBrowserItem* b : items) {
            // Two folders or two files are ordered by other rules that are not the subject here,
            // so such pairs are left out.
            if (rank(a) == rank(b)) {
                continue;
            }
            const int32_t order = browser->compareItems(a, a->getEntryName(), b, b->getEntryName());
            SCOPED_TRACE(Utf8(a->getEntryName()) + " vs " + Utf8(b->getEntryName()));
            // The order must be negative exactly when the first item is the folder. For sub
            // against noext the ranks are 1 and 0, so it has to be below zero. The loops also
            // produce the pair the other way round, where it must not be.
            EXPECT_EQ(order<0, rank(a)> rank(b));
        }
    }
    EXPECT_EQ(unloaded.getFileType(), -1);  // sorting did not load it
    // A root item of a folder ranks with the listed folders.
    const FXQFileBrowserItem root(directory.get());
    // Both texts are empty, so the kind alone has to decide.
    EXPECT_LT(browser->compareItems(&root, FXString(), children["noext"].get(), FXString()), 0);
}

TEST_F(Tree, TypeTextsOfThePlainFilesAndOtherKinds) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    auto text = [](uint32_t number) { return Utf8(FXString(catalog_message(number))); };
    auto filled = [&](const std::string& fill) {
        // The message 852 has to contain {0}: without it the position would be invalid and replace
        // would throw.
        std::string pattern = text(852);
        pattern.replace(pattern.find("{0}"), 3, fill);
        return pattern;
    };
    // What fills the text is the part after the last dot in upper case: archive.tar.gz gives GZ,
    // and noext fills in nothing. A name whose only dot comes first has a text of its own (862).
    // Links take the text of their target, so link_dir reads like sub and link_file like name.txt.
    const struct {
        const char* name;
        std::string type;
    } kCases[] = {{"name.txt", filled("TXT")}, {"archive.tar.gz", filled("GZ")},
                  {"noext", filled("")},       {".profile", text(862)},
                  {"sub", text(834)},          {"fifo", text(838)},
                  {"sock", text(857)},         {"link_dir", text(834)},
                  {"link_file", filled("TXT")}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(children.count(c.name), 1u);
        EXPECT_EQ(Utf8(browser->getTypeName(children[c.name].get())), c.type);
        // Unlike the type text, the display name is the entry's own: link_file is shown under that
        // name and not as name.txt.
        EXPECT_EQ(Utf8(browser->getDisplayName(children[c.name].get())), c.name);
    }
    if (devices) {
        EXPECT_EQ(Utf8(browser->getTypeName(children["chr"].get())), text(832));
        EXPECT_EQ(Utf8(browser->getTypeName(children["blk"].get())), text(827));
    }
    // The result starts at the last dot. A name without a dot gives a lone "." and a name with
    // just a leading dot gives an empty text, which keeps these two cases apart for the type text.
    EXPECT_EQ(Utf8(FXQFileBrowser::extensionOf(Wide("a.b.TXT"))), ".TXT");
    EXPECT_EQ(Utf8(FXQFileBrowser::extensionOf(Wide("noext"))), ".");
    EXPECT_EQ(Utf8(FXQFileBrowser::extensionOf(Wide(".profile"))), "");
}

TEST_F(Tree, TypeMaskHidesKindsEvenWhenTheFilterMatches) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    // This filter matches any name, so whether an item is shown depends on the mask alone.
    ASSERT_TRUE(browser->setFilters(Wide("All files (*)")));
    // 511 has all nine kind bits set; 511 & ~0x40 is 447 and lacks just the one for plain files. A
    // pipe, a socket and a link to a folder are shown even with mask 0, while a link to a file, or
    // to nothing, needs the plain file bit 0x40.
    const struct {
        uint32_t mask;
        const char* name;
        bool shown;
    } kCases[] = {
        {511, "name.txt", true},   {511 & ~0x40u, "name.txt", false},
        {511, "sub", true},        {511 & ~0x80u, "sub", false},
        {0, "fifo", true},         {0, "sock", true},
        {0, "link_dir", true},     {0, "link_file", false},
        {0x40, "link_file", true}, {0, "dangling", false},
        {0x40, "dangling", true},  {0x80, ".profile", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(c.mask));
        browser->setTypeMask(c.mask);
        EXPECT_EQ(browser->acceptItem(children[c.name].get()), c.shown);
    }
    // Kinds that the mask never hides.
    for (int32_t type : {1, 2, 3, 4, 5, 6, 135, 138, 140, 141, 142, 146}) {
        EXPECT_EQ(FXQFileBrowser::maskBitOf(type), 0u) << type;
    }
    // Some types share a bit: 132 and 139 have 0x2, 136 and 137 have 0x20. Together the bits in
    // this table add up to 511, the full mask used above.
    const struct {
        int32_t type;
        uint32_t bit;
    } kBits[] = {{0, 0x40},   {128, 0x80}, {129, 0x100}, {130, 0x4},  {131, 0x1}, {132, 0x2},
                 {133, 0x10}, {134, 0x8},  {136, 0x20},  {137, 0x20}, {139, 0x2}};
    for (const auto& b : kBits) {
        EXPECT_EQ(FXQFileBrowser::maskBitOf(b.type), b.bit) << b.type;
    }
}

TEST_F(Tree, FilterLinesAndTheirMatchesAgreeWithFnmatch) {
    // Patterns are stored in upper case and empty ones between semicolons are dropped. The default
    // extension is taken from the first remaining pattern and is not upper-cased: "*.txt;*.Log"
    // gives txt. A "*" has no extension, and text after the closing bracket adds no pattern.
    const struct {
        const char* line;
        std::vector<std::string> patterns;
        std::string extension;
    } kLines[] = {
        {"All files (*)", {"*"}, ""},
        {"Texts (*.txt;*.Log)", {"*.TXT", "*.LOG"}, "txt"},
        {"Odd (;;*.[ch];?x*.gz;)", {"*.[CH]", "?X*.GZ"}, "[ch]"},
        {"No patterns", {}, ""},
        {"Bare (*)tail", {"*"}, ""},
    };
    std::string text;
    for (const auto& l : kLines) {
        // Each filter is followed by an empty line as well, which must not count as a filter; the
        // size check below expects exactly the lines of the table.
        text += std::string(l.line) + "\n\n";
    }
    ASSERT_TRUE(browser->setFilters(Wide(text)));
    ASSERT_EQ(browser->getFilters().size(), std::size(kLines));
    for (size_t i = 0; i < std::size(kLines); ++i) {
        const FXQFileBrowser::Filter& filter = browser->getFilters()[i];
        EXPECT_EQ(Utf8(filter.text), kLines[i].line);
        std::vector<std::string> patterns;
        for (const FXString& p : filter.patterns) {
            patterns.push_back(Utf8(p));
        }
        EXPECT_EQ(patterns, kLines[i].patterns) << kLines[i].line;
        EXPECT_EQ(Utf8(filter.defaultExtension), kLines[i].extension) << kLines[i].line;
    }
    const std::vector<std::string> names = {"a.txt", "A.TXT",     "b.log", ".hidden", "x.c",
                                            "y.H",   "ax.tar.gz", "axgz",  "noext",   "[a].txt"};
    for (size_t i = 0; i < std::size(kLines); ++i) {
        // The first filter is already the current one after setFilters, and choosing the current
        // one again answers false. Round 0 therefore skips the call.
        ASSERT_TRUE(i == 0 || browser->setCurrentFilter(static_cast<int32_t>(i)));
        std::string script = "import fnmatch\npatterns = [";
        for (const std::string& p : kLines[i].patterns) {
            script += "'" + p + "',";
        }
        script += "]\nfor n in [";
        for (const std::string& n : names) {
            script += "'" + n + "',";
        }
        script +=
            "]:\n    print(1 if any(fnmatch.fnmatchcase(n.upper(), p) for p in patterns) else 0)\n";
        TestSupport::Sandbox scripts;
        scripts.WriteFile("m.py", script);
        const std::vector<std::string> expected = Lines("python3 " + Quote(scripts.File("m.py")));
        ASSERT_EQ(expected.size(), names.size());
        for (size_t n = 0; n < names.size(); ++n) {
            EXPECT_EQ(browser->matchesFilter(Wide(names[n])), expected[n] == "1")
                << kLines[i].line << " / " << names[n];
        }
    }
    // The index is ignored when it is the current one or beyond the list.
    EXPECT_FALSE(browser->setCurrentFilter(static_cast<int32_t>(std::size(kLines)) - 1));
    EXPECT_FALSE(browser->setCurrentFilter(99));
    browser->clearFilters();
    // Having no filters at all lets any name through, unlike a current filter that has no
    // patterns.
    EXPECT_TRUE(browser->matchesFilter(Wide("anything")));
}

TEST_F(Tree, TheLatestIconRuleIsAskedFirst) {
    auto children = ChildrenByName(*browser, browser->getRoot());
    TestSupport::ShellChecked("touch " + Quote(top + "/SETUP.EXE"));
    // The file was made after the first listing, so the folder is listed again to get an item for
    // it.
    auto again = ChildrenByName(*browser, browser->getRoot());
    const FXQFileBrowser::IconRule* program = browser->findIconRule(again["SETUP.EXE"].get());
    ASSERT_NE(program, nullptr);
    // The rule's pattern is in lower case and the file name in upper case, so the match does not
    // depend on case.
    EXPECT_EQ(Utf8(program->pattern), "*.exe");
    EXPECT_EQ(browser->getClosedIcon(again["SETUP.EXE"].get()), browser->getIcon(5));
    EXPECT_EQ(browser->getClosedIcon(again["name.txt"].get()), browser->getIcon(4));
    EXPECT_EQ(Utf8(browser->findIconRule(again["sub"].get())->pattern), "*");
    EXPECT_EQ(browser->getClosedIcon(again["sub"].get()), browser->getIcon(6));
    EXPECT_EQ(browser->getOpenIcon(again["sub"].get()), browser->getIcon(7));
    // The name fifo would fit the pattern "*" that sub has just found, so a rule is chosen by the
    // kind of the item as well as by its name. Without a rule the pipe still gets an icon, number
    // 11.
    EXPECT_EQ(browser->findIconRule(again["fifo"].get()), nullptr);
    EXPECT_EQ(browser->getClosedIcon(again["fifo"].get()), browser->getIcon(11));
    browser->removeIconRule(Wide("*.exe"));
    // With its rule removed the program falls back to icon 4, the one name.txt has.
    EXPECT_EQ(browser->getClosedIcon(again["SETUP.EXE"].get()), browser->getIcon(4));
    EXPECT_NE(browser->getIcon(0), nullptr);
    // The count is one past the last valid index; an index out of range gives null.
    EXPECT_EQ(browser->getIcon(FXQFileBrowser::kIconCount), nullptr);
}

// The folder cannot be read by an unprivileged user: it is still a folder, of unknown child
// state, that lists nothing.
TEST_F(Tree, AnUnreadableFolderAsAnUnprivilegedUser) {
    // Run twice like the save check for missing privileges, but here the value "1" is a mere sign:
    // the child uses the tree that its own fixture has made.
    const std::string child = FileBrowserTesting::ChildValue();
    if (child.empty()) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to drop to another user";
        }
        FileBrowserTesting::OpenForOthers(top);
        std::string output;
        EXPECT_TRUE(FileBrowserTesting::RunUnprivileged(
            "Tree.AnUnreadableFolderAsAnUnprivilegedUser", "1", &output))
            << output;
        return;
    }
    // Makes sure that this user really cannot read the folder. For root the command would succeed,
    // and the checks below would test nothing.
    ASSERT_NE(TestSupport::Shell("ls " + Quote(top + "/locked")), 0);
    auto children = ChildrenByName(*browser, browser->getRoot());
    ASSERT_EQ(children.count("locked"), 1u);
    EXPECT_EQ(children["locked"]->getFileType(), 128);
    // The type is still known, but whether there are children cannot be found out, so the state is
    // 2 and not 0.
    EXPECT_EQ(children["locked"]->hasChildren(), 2);
    EXPECT_TRUE(ChildrenByName(*browser, children["locked"].get()).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
