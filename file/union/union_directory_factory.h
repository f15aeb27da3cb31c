// The union directories that the runtime's storage helpers ask for (common/services/
// root_directory.h) are list_union_dir objects once this factory is installed.
#pragma once

#include <vector>

#include "common/file/dir.h"

// A new union over the members in order, taking them over; null when memory is short or a member
// is null, and the members then stay with the caller.
[[nodiscard]] rio_dir* make_list_union_dir(const std::vector<rio_dir*>& members);

// Installs make_list_union_dir as the runtime's union directory factory.
void install_union_directory_factory();
