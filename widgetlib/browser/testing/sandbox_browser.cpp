/*
 * Presents a real directory as a browser tree. An item holds just its path, so its parent and name
 * come from the string, and whether it exists or is a folder comes from a fresh lstat. Listing
 * reads a directory once, sorts the paths and hands them to an iterator that gives these before
 * the base class's mount contributions. The helpers gather results in multisets, so tests can
 * compare them without regard to order while repeats still show.
 */
#include "widgetlib/browser/testing/sandbox_browser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "tests/support/shell.h"

namespace WidgetlibTesting {

namespace {

FXString wide(const std::string& text) {
    return FXString(text.c_str(), "UTF-8");
}

std::string narrow(const FXString& text) {
    std::string out;
    text.unicodeString().toUTF8String(out);
    return out;
}

std::string joinPath(const std::string& parent, const std::string& name) {
    if (parent.empty() || parent.back() == '/') {
        return parent + name;
    }
    return parent + "/" + name;
}

// lstat does not follow links, so a dangling symbolic link still counts as existing.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

FXString SandboxItem::getFullName() const {
    return wide(path_);
}

FXString SandboxItem::getName() const {
    // "/tmp/x" gives "x", and the root "/" gives an empty name.
    const size_t slash = path_.rfind('/');
    return wide(slash == std::string::npos ? path_ : path_.substr(slash + 1));
}

int32_t SandboxItem::compare(const FXQBrowserItem* other) const {
    const auto* item = dynamic_cast<const SandboxItem*>(other);
    if (item == nullptr) {
        return COMPARE_UNRELATED;
    }
    const std::string& theirs = item->path_;
    if (theirs == path_) {
        return COMPARE_SAME;
    }
    // The check after the prefix keeps siblings apart: "/tmp/a" contains "/tmp/a/b" but not
    // "/tmp/ab", whose character at index 6 is "b". The root already ends in "/", so it needs no
    // further separator.
    if (theirs.size() > path_.size() && theirs.compare(0, path_.size(), path_) == 0 &&
        (path_.back() == '/' || theirs[path_.size()] == '/')) {
        return COMPARE_CONTAINS;
    }
    return COMPARE_UNRELATED;
}

FXQBrowserItem* SandboxItem::clone() const {
    return new SandboxItem(*this);
}

// A symbolic link to a directory is not a folder, because lstat reports the link itself; nor is a
// path that has vanished.
bool SandboxItem::isFolder() const {
    struct stat info {};
    return lstat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FXQBrowserItem* SandboxItem::getParent() const {
    const size_t slash = path_.rfind('/');
    if (path_ == "/" || slash == std::string::npos) {
        return nullptr;
    }
    // "/tmp" has its slash at 0 and must give "/" instead of an empty path.
    return new SandboxItem(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

std::string PathOf(const FXQBrowserItem* item) {
    const auto* sandbox = dynamic_cast<const SandboxItem*>(item);
    return sandbox != nullptr ? sandbox->path() : std::string();
}

// SandboxIterator

SandboxIterator::SandboxIterator(const FXQBrowserItem* parent, const FXQBrowser::MountTable& mounts,
                                 std::vector<std::string> paths)
    : FXQBrowserIterator(parent, mounts), paths_(std::move(paths)) {}

void SandboxIterator::reset() {
    position_ = 0;
    FXQBrowserIterator::reset();
}

bool SandboxIterator::start() {
    position_ = 0;
    return FXQBrowserIterator::start();
}

void SandboxIterator::next() {
    // The position stops at the end of the own paths, so ownValid stays false while the base class
    // goes on.
    if (position_ < paths_.size()) {
        ++position_;
    }
    FXQBrowserIterator::next();
}

bool SandboxIterator::ownValid() const {
    return position_ < paths_.size();
}

FXQBrowserItem* SandboxIterator::fetch() {
    if (position_ < paths_.size()) {
        return new SandboxItem(paths_[position_]);
    }
    return FXQBrowserIterator::fetch();
}

// SandboxBrowser

SandboxBrowser::SandboxBrowser(FXQuelmarApp* app, const std::string& rootPath, std::string label)
    : FXQBrowser(app), label_(std::move(label)) {
    if (!rootPath.empty()) {
        const SandboxItem root(rootPath);
        (void)setRoot(&root);
        setCurrentFolderNow(&root, false);
    }
}

FXQBrowser::iterator* SandboxBrowser::createChildIterator(const FXQBrowserItem* parent,
                                                          const MountTable& mounts, uint32_t) {
    const std::string path = PathOf(parent);
    // PathOf gives an empty path for null or a foreign item, and such a request is not counted as
    // an enumeration.
    if (path.empty()) {
        return nullptr;
    }
    enumerations_.fetch_add(1);
    std::vector<std::string> paths;
    // A path that cannot be opened as a directory leaves the list empty, yet the iterator is still
    // made so that mounts can contribute.
    if (DIR* directory = opendir(path.c_str()); directory != nullptr) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                paths.push_back(joinPath(path, name));
            }
        }
        closedir(directory);
    }
    // readdir promises no order; the paths share one prefix, so sorting them whole sorts by name,
    // byte by byte.
    std::sort(paths.begin(), paths.end());
    auto children = std::make_unique<SandboxIterator>(parent, mounts, std::move(paths));
    // The unique_ptr frees the iterator when start fails; on success the caller becomes the owner.
    if (!children->start()) {
        return nullptr;
    }
    return children.release();
}

FXQBrowserItem* SandboxBrowser::findItemByPath(const FXQBrowserItem* parent, const FXString& text) {
    std::string path = narrow(text);
    if (path.empty()) {
        return nullptr;
    }
    // An absolute text ignores the parent; "b/c" under "/tmp/x" becomes "/tmp/x/b/c", so one call
    // can go down several levels.
    if (path.front() != '/') {
        path = joinPath(PathOf(parent), path);
    }
    return exists(path) ? new SandboxItem(path) : nullptr;
}

FXQBrowserItem* SandboxBrowser::findItemByName(const FXQBrowserItem* parent, const FXString& name) {
    return makeChildItem(parent, name, true);
}

FXQBrowserItem* SandboxBrowser::makeChildItem(const FXQBrowserItem* parent, const FXString& name,
                                              bool existingOnly) {
    const std::string base = PathOf(parent);
    const std::string leaf = narrow(name);
    // A name is a single path step here, so one with a slash is refused, unlike the text of
    // findItemByPath. With existingOnly false the item may stand for a path that is not there yet.
    if (base.empty() || leaf.empty() || leaf.find('/') != std::string::npos) {
        return nullptr;
    }
    const std::string path = joinPath(base, leaf);
    if (existingOnly && !exists(path)) {
        return nullptr;
    }
    return new SandboxItem(path);
}

FXString SandboxBrowser::getItemTitle(const FXQBrowserItem* item) {
    const auto* sandbox = dynamic_cast<const SandboxItem*>(item);
    if (sandbox == nullptr || ownerBrowser(item) != nullptr) {
        return FXQBrowser::getItemTitle(item);
    }
    FXString title = wide(label_);
    title.append(sandbox->getName());
    return title;
}

FXString SandboxBrowser::getItemHelp(const FXQBrowserItem* item) {
    const std::string path = PathOf(item);
    return path.empty() || ownerBrowser(item) != nullptr ? FXQBrowser::getItemHelp(item)
                                                         : wide(label_ + "help " + path);
}

FXString SandboxBrowser::getItemDescription(const FXQBrowserItem* item) {
    const std::string path = PathOf(item);
    return path.empty() || ownerBrowser(item) != nullptr ? FXQBrowser::getItemDescription(item)
                                                         : wide(label_ + "description " + path);
}

FXIcon* SandboxBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    if (PathOf(item).empty() || ownerBrowser(item) != nullptr) {
        return FXQBrowser::getItemIcon(item, size);
    }
    return getItemIconBySize(item->isFolder() ? FXString(u"folder") : FXString(u"file"), size);
}

int32_t SandboxBrowser::getItemKind(const FXQBrowserItem* item) {
    if (PathOf(item).empty() || ownerBrowser(item) != nullptr) {
        return FXQBrowser::getItemKind(item);
    }
    return item->isFolder() ? 1 : 2;
}

// Helpers

std::multiset<std::string> ListChildren(FXQBrowser& browser, const FXQBrowserItem* parent) {
    std::multiset<std::string> paths;
    // A null iterator lists nothing, and an item that is not a sandbox item shows up as an empty
    // string.
    std::unique_ptr<FXQBrowser::iterator> children(browser.createIterator(parent, 1));
    for (; children && children->isValid(); children->next()) {
        paths.insert(PathOf(children->current()));
    }
    return paths;
}

std::multiset<std::string> WalkPaths(FXQBrowser& browser, const FXQBrowserItem* parent) {
    std::multiset<std::string> paths;
    (void)browser.walkTree(
        [](void* context, FXQBrowserItem* child) {
            // The set reaches the callback through the context argument, as the lambda captures
            // nothing.
            static_cast<std::multiset<std::string>*>(context)->insert(PathOf(child));
            return true;
        },
        &paths, parent, true);
    return paths;
}

std::multiset<std::string> CommandLines(const std::string& command) {
    std::string output;
    (void)TestSupport::Shell(command, &output);
    std::multiset<std::string> lines;
    size_t begin = 0;
    // The output "a\n\nb\n" gives "a", "" and "b": the final newline adds no empty line, while one
    // in the middle does.
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string::npos) {
            end = output.size();
        }
        lines.insert(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

}  // namespace WidgetlibTesting
