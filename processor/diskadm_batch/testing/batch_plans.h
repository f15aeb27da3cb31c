// Test support: a small plan of pending operations on the first disk of the layer's two sfdisk
// image disks (disk_admin/testing/command_images.h).
#pragma once

#include <gtest/gtest.h>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_ids.h"

namespace DaProcessorTesting {

// Disk 1's second partition becomes Linux, its first hidden.
inline void MakePlan(DaTesting::CommandImages& images) {
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)da_set_value(da::DAC_SET_HIDDEN, 1);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
}

}  // namespace DaProcessorTesting
