// Test support: the resizer's content service and file-system processors (its sector copier
// among them) in place of the content stand-in's, for commit tests whose operations must really
// copy or format partitions. Made before the layer starts (CommitScreen's content slot); what
// was in place before comes back when it goes.
#pragma once

#include "disk_admin/api/da_life_cycle.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"

namespace AppTesting {

struct ResizerContent {
    resizer::Testing::ServiceScope services;
    ResizerContent() {
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
    }
};

}  // namespace AppTesting
