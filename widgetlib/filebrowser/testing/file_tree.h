// Test support of the file browser: a browser over a folder of a sandbox, the texts of its
// items in UTF-8, and a test run again in a child process under an unprivileged user.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "processor/interface/ref_object.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"

namespace FileBrowserTesting {

std::string Utf8(const FXString& text);
FXString Wide(const std::string& text);

// The children of a browser item, as the browser lists them (owned).
std::vector<std::unique_ptr<FXQFileBrowserItem>> Children(FXQFileBrowser& browser,
                                                          const FXQBrowserItem* parent);
// Children by entry name.
std::map<std::string, std::unique_ptr<FXQFileBrowserItem>> ChildrenByName(
    FXQFileBrowser& browser, const FXQBrowserItem* parent);

// The text in single quotes, for the shell.
std::string Quote(const std::string& text);
// What a shell command wrote, whole; with trim, without its final line feeds.
std::string Output(const std::string& command, bool trim = false);

// The path without a trailing "/" (except for "/" itself).
std::string Trimmed(std::string path);

// Whether a sandbox owned by root may be entered by the unprivileged user: opens the modes of
// the path's folders for others to search.
void OpenForOthers(const std::string& path);

// Runs this test binary again as user and group 65534 (setpriv, groups cleared) with only the
// named test, the environment variable FILE_BROWSER_CHILD set to the value; the child's
// output, and whether it passed. Skips the running test when setpriv is missing.
bool RunUnprivileged(const std::string& testName, const std::string& value, std::string* output);
// The value given to the child run, or empty in the parent.
std::string ChildValue();

}  // namespace FileBrowserTesting
