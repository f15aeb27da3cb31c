// Test support: the boot-restore run's two callbacks over the disk-administration layer with a
// stand-in copy between them. before_execute records the disks over one start of the layer on
// the images; the test's change (dd, sfdisk, mtools) then works on the image files; after_execute
// repairs over the layer started again on the changed images (its scan reads the new tables),
// once relate has set the copies' relation (partition origin 162, disk source 147) and kept the
// ids of the partitions that are the same objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/restore/da_boot_restore.h"
#include "products/oss/testing/trace_lines.h"
#include "tests/support/shell.h"

namespace oss_testing {

// A disk of the layer filled from an image file (its own table and contents).
inline DaProcessorTesting::ImageDisk FromImage(const std::string& from, uint8_t bios,
                                               uint64_t bytes = 32ull << 20) {
    DaProcessorTesting::ImageDisk d;
    d.script = "2048,2048,83\n";  // replaced by the image's own contents
    d.bytes = bytes;
    d.bios = bios;
    d.fill = [from](const TestSupport::Sandbox&, const std::string& target) {
        TestSupport::ShellChecked("cp '" + from + "' '" + target + "'");
    };
    return d;
}

struct Layout {
    std::vector<std::string> images;  // the disks' image files, in BIOS order from 0x80
    uint64_t bytes = 32ull << 20;
};

inline std::vector<DaProcessorTesting::ImageDisk> DisksOf(const Layout& layout) {
    std::vector<DaProcessorTesting::ImageDisk> disks;
    for (size_t i = 0; i < layout.images.size(); ++i)
        disks.push_back(FromImage(layout.images[i], static_cast<uint8_t>(0x80 + i), layout.bytes));
    return disks;
}

using Relate =
    std::function<void(DaProcessorTesting::ImageComputer&, const std::vector<uint32_t>& firstIds)>;

// Runs the two callbacks around change; the images are copied back to the layout's files after
// each half. firstIds: the id of each disk's first partition as the first start saw it. Answers
// the oss trace.
inline std::string RunWithStandInCopy(const Layout& layout, const std::function<void()>& change,
                                      const Relate& relate) {
    trace_lines lines;
    da_api_boot_restore_impl run;
    std::vector<uint32_t> firstIds;
    const auto copyBack = [&](DaProcessorTesting::ImageComputer& layer) {
        for (size_t i = 0; i < layout.images.size(); ++i)
            TestSupport::ShellChecked("cp '" + layer.Image(static_cast<uint32_t>(i + 1)) + "' '" +
                                      layout.images[i] + "'");
    };
    {
        Fdisk::Testing::ContentStandIn content;
        content.linuxTypes = true;
        content.linuxParameters = true;
        content.ntfsParameters = true;
        DaProcessorTesting::ImageComputer layer(DisksOf(layout));
        for (size_t i = 0; i < layout.images.size(); ++i)
            firstIds.push_back(layer.PartitionId(static_cast<uint32_t>(i + 1), 1));
        run.before_execute();
        copyBack(layer);
    }
    change();
    {
        Fdisk::Testing::ContentStandIn content;
        content.linuxTypes = true;
        content.linuxParameters = true;
        content.ntfsParameters = true;
        DaProcessorTesting::ImageComputer layer(DisksOf(layout));
        relate(layer, firstIds);
        run.after_execute();
        copyBack(layer);
    }
    return lines.text();
}

}  // namespace oss_testing
