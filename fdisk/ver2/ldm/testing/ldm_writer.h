// Test support: the model over image disks (each behind a device whose transfers can be made to
// fail) on which our database layer makes basic disks dynamic, creates volumes and stores the
// group; ldmtool, sgdisk and our reader then check what reached the images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_layout.h"

namespace Fdisk::Ldm::Testing {

// 32 MiB disks: 1040 whole tracks of 63 sectors, the last track ends at 65519.
inline constexpr uint64_t kDiskSectors = 65536;
inline constexpr uint64_t kC = 65519 - 2048;

// The error's code and first message, for failure output.
std::string Text(const Error& error);

class LdmWriter : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override;
    uint32_t AddDos(const std::string& name, const std::string& script,
                    uint64_t sectors = kDiskSectors);
    uint32_t AddGpt(const std::string& name, const std::string& arguments,
                    uint64_t sectors = kDiskSectors);
    uint32_t AddFailing(const std::string& path);
    // The model read again, and the context's view of the layers below the dynamic disks.
    void Begin();
    LdmDisk& Basic(size_t index);
    LdmDisk& Dynamic(size_t index);
    LdmRecord& Create(LdmVolType layout, uint64_t size, uint32_t stripe,
                      const std::vector<std::pair<LdmDisk*, uint64_t>>& on);
    void Store();
    // Our reader over the images again: each dynamic disk's slots hold exactly the group's
    // records as packed, and its headers the group's name and one sequence number.
    void ExpectReadBack(const LdmDiskGroup& written);

    LdmContext context;
    LdmDiskGroup* group = nullptr;
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    std::vector<DM::Testing::FailingDisk*> failing;
    std::vector<std::unique_ptr<SimpleDisk>> keep;
};

// What ldmtool lists of a stored group is what its records hold.
void ExpectLdmtoolShows(const std::vector<std::string>& paths, const LdmDiskGroup& group);
// sgdisk's partitions of an image as (first, last, type code).
std::vector<std::tuple<uint64_t, uint64_t, std::string>> SgdiskPartitions(const std::string& path);

}  // namespace Fdisk::Ldm::Testing
