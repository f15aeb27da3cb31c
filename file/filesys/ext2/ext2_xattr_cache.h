// roziri_ext2::ext2XattrCache: the shared extended-attribute blocks known since the mount. The
// attribute blocks themselves come with their own layer; until then an inode holding one is not
// deleted (its block would be lost).
#pragma once

namespace roziri_ext2 {

class ext2Super;

class ext2XattrCache {
public:
    explicit ext2XattrCache(ext2Super* super) noexcept : super_(super) {}

private:
    [[maybe_unused]] ext2Super* super_;
};

}  // namespace roziri_ext2
