/*
 * Gives file browser tests comparable views of a folder and reruns a test under another user.
 * ChildrenByName takes the owned copies made by Children and keys them by their names in UTF-8, so
 * they can be matched with what Output collects from shell commands. RunUnprivileged starts the
 * running binary again with FILE_BROWSER_CHILD set, and ChildValue reads that variable, which lets
 * one test body tell the child run from the parent run.
 */
#include "widgetlib/filebrowser/testing/file_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/shell.h"

namespace FileBrowserTesting {

std::string Utf8(const FXString& text) {
    std::string out;
    text.unicodeString().toUTF8String(out);
    return out;
}

FXString Wide(const std::string& text) {
    return FXString(text.c_str(), "UTF-8");
}

std::vector<std::unique_ptr<FXQFileBrowserItem>> Children(FXQFileBrowser& browser,
                                                          const FXQBrowserItem* parent) {
    std::vector<std::unique_ptr<FXQFileBrowserItem>> out;
    std::unique_ptr<FXQBrowser::iterator> it(browser.createIterator(parent, 1));
    for (; it != nullptr && it->isValid(); it->next()) {
        const FXQFileBrowserItem* item = fxqFileItem(it->current());
        if (item != nullptr) {
            // Copied, so the result stays usable after the iterator is destroyed at return.
            out.emplace_back(new FXQFileBrowserItem(*item));
        }
    }
    return out;
}

std::map<std::string, std::unique_ptr<FXQFileBrowserItem>> ChildrenByName(
    FXQFileBrowser& browser, const FXQBrowserItem* parent) {
    std::map<std::string, std::unique_ptr<FXQFileBrowserItem>> out;
    for (auto& item : Children(browser, parent)) {
        const std::string name = Utf8(item->getEntryName());
        // Of two items with the same entry name the later one wins.
        out[name] = std::move(item);
    }
    return out;
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

std::string Output(const std::string& command, bool trim) {
    std::string out;
    (void)TestSupport::Shell(command, &out);
    while (trim && !out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

void OpenForOthers(const std::string& path) {
    std::string walk = path;
    while (!walk.empty() && walk != "/") {
        struct stat info {};
        if (::stat(walk.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            (void)::chmod(walk.c_str(), info.st_mode | S_IXOTH | S_IROTH);
        }
        // Cuts one component per round: "/tmp/box" gives "/tmp", then an empty string, which ends
        // the loop. A relative path ends at its first component.
        const size_t slash = walk.rfind('/');
        walk = slash == std::string::npos ? std::string() : walk.substr(0, slash);
    }
}

bool RunUnprivileged(const std::string& testName, const std::string& value, std::string* output) {
    char self[4096] = {};
    // readlink adds no terminator, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        return false;
    }
    const std::string command =
        "FILE_BROWSER_CHILD='" + value + "' setpriv --reuid 65534 --regid 65534 --clear-groups '" +
        std::string(self, static_cast<size_t>(length)) + "' --gtest_filter='" + testName + "' 2>&1";
    const int status = TestSupport::Shell(command, output);
    // The exit status alone is not enough: a filter that matches no test also ends with 0.
    return status == 0 && output->find("[  PASSED  ] 1 test") != std::string::npos;
}

std::string ChildValue() {
    const char* value = std::getenv("FILE_BROWSER_CHILD");
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace FileBrowserTesting
