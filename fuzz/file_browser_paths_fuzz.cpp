// Fuzz target: the file browser's path lookups and filters over a small tree in a temporary
// folder (folders, files with and without extension, dot files, links to a file, to a folder,
// to the tree's parent and dangling). Each input line is looked up from the root as a path
// (existing item), as a path whose last component is a file to choose (partial lookup) and as a
// name in the root; a line starting with '(' or holding one is also taken as filter lines, and
// every item found and every root entry is matched against them. Nothing may be created or
// removed: the tree is listed before and after each input.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "common/file/posix_dir.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"

namespace {

std::set<std::string>* listing = nullptr;
std::string removeAtExit;

int Collect(const char* path, const struct stat*, int, struct FTW*) {
    listing->insert(path);
    return 0;
}

std::set<std::string> List(const std::string& top) {
    std::set<std::string> out;
    listing = &out;
    (void)nftw(top.c_str(), &Collect, 16, FTW_PHYS);
    listing = nullptr;
    return out;
}

struct Tree {
    Tree() {
        char pattern[] = "/tmp/corvalen_fbp_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) {
            std::abort();
        }
        top = made;
        const std::string script =
            "set -e; cd '" + top +
            "'; mkdir -p a/b/c d .hidden e; echo x > top.txt; "
            "echo y > a/noext; echo z > a/b/deep.TXT; echo w > .profile; echo v > d/w.tar.gz; "
            "ln -s top.txt link_file; ln -s a link_dir; ln -s .. link_up; ln -s missing dangling";
        if (std::system(script.c_str()) != 0) {
            std::abort();
        }
        before = List(top);
    }
    std::string top;
    std::set<std::string> before;
};

FXString Units(const std::string& line) {
    FXString out;
    for (unsigned char c : line) {
        out.append(static_cast<char16_t>(c));
    }
    return out;
}

void Exercise(FXQFileBrowser& browser, const FXString& text, bool filters) {
    const FXQBrowserItem* root = browser.getRoot();
    if (filters) {
        browser.clearFilters();
        (void)browser.setFilters(text);
        for (int32_t i = 0; i < static_cast<int32_t>(browser.getFilters().size()); ++i) {
            (void)browser.setCurrentFilter(i);
        }
    }
    std::unique_ptr<FXQBrowserItem> found(browser.findItemAtPath(root, text));
    if (found != nullptr) {
        (void)browser.isItemShown(found.get());
        (void)browser.getDisplayName(found.get());
        (void)browser.getTypeName(found.get());
        std::unique_ptr<FXQBrowser::iterator> children(browser.createIterator(found.get(), 1));
        for (int n = 0; children != nullptr && children->isValid() && n < 64;
             children->next(), ++n) {
            (void)browser.isItemShown(children->current());
        }
    }
    (void)browser.selectFilePath(text, false);
    if (const FXQFileBrowserItem* chosen = browser.getCurrentFileItem(); chosen != nullptr) {
        (void)chosen->getPath();
        (void)chosen->isValid();
        (void)chosen->getLinkTarget();
    }
    std::unique_ptr<FXQBrowserItem> named(browser.findItem(root, text));
    std::unique_ptr<FXQBrowserItem> byName(browser.createItemByName(root, text, false));
    if (byName != nullptr) {
        (void)browser.isItemShown(byName.get());
        (void)browser.compareItems(byName.get(), text, root, FXString());
    }
    std::unique_ptr<FXQBrowser::iterator> entries(browser.createIterator(root, 1));
    for (; entries != nullptr && entries->isValid(); entries->next()) {
        const FXQBrowserItem* entry = entries->current();
        (void)browser.isItemShown(entry);
        if (const FXQFileBrowserItem* file = fxqFileItem(entry); file != nullptr) {
            (void)browser.matchesFilter(file->getEntryName());
            (void)file->getRelation(found.get());
            (void)file->isSameEntry(byName.get());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once; removed when the process ends.
    static Tree* tree = [] {
        auto* made = new Tree;
        std::atexit([] { (void)std::system(("rm -rf '" + removeAtExit + "'").c_str()); });
        removeAtExit = made->top;
        return made;
    }();
    posix_dir start(tree->top);
    auto browser = FXQFileBrowser::create(&start, nullptr, nullptr, 0);
    browser->openDirectory(&start, false);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    int lines = 0;
    while (from <= input.size() && lines < 64) {
        size_t end = input.find('\n', from);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string line = input.substr(from, end - from);
        from = end + 1;
        ++lines;
        Exercise(*browser, Units(line), line.find('(') != std::string::npos);
    }
    // The whole input as filter lines once.
    Exercise(*browser, Units(input), true);
    if (List(tree->top) != tree->before) {
        std::fprintf(stderr, "the tree changed\n");
        std::abort();
    }
    return 0;
}
