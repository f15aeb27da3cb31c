// The root directory of the file access layer's mount manager, through which the runtime reaches
// its special folders. The file access layer installs a provider; until then there is no root.
#pragma once

#include <cstdint>
#include <vector>

class rio_dir;

namespace Common {

// Special folders asked of the root for the storage directories.
inline constexpr uint32_t kSpecialFolderStorage1 = 143;
inline constexpr uint32_t kSpecialFolderStorage2 = 144;

// A new object for the root directory owned by the caller, or null.
using RootDirectoryProvider = rio_dir* (*)();
void set_root_directory_provider(RootDirectoryProvider provider);
[[nodiscard]] rio_dir* get_root_directory();

// A new directory object that searches the member directories in order and takes them over; null
// when it cannot be made, and the members then stay with the caller.
using UnionDirectoryFactory = rio_dir* (*)(const std::vector<rio_dir*>& members);
void set_union_directory_factory(UnionDirectoryFactory factory);
// Null when no factory is installed.
[[nodiscard]] rio_dir* make_union_directory(const std::vector<rio_dir*>& members);

}  // namespace Common
