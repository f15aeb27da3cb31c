#include "platform/path_root.h"

#include <cstdlib>

namespace Platform {

std::string RootDirectory() {
    const char* root = std::getenv("CORVALEN_ROOT");
    if (root == nullptr || *root == '\0') {
        return "/";
    }
    return root;
}

std::string ResolvePath(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') {
        return std::string(absolutePath);
    }
    std::string root = RootDirectory();
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    if (root == "/") {
        return std::string(absolutePath);
    }
    return root + std::string(absolutePath);
}

}  // namespace Platform
