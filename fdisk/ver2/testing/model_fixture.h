// Test support: a fresh disk model with one local computer whose disks are image files in a
// sandbox, read through the scripted drivers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/scripted_drivers.h"
#include "tests/support/sandbox.h"

namespace Fdisk::Testing {

// Reads a whole file, or length bytes at offset.
std::vector<uint8_t> ReadFile(const std::string& path);
std::vector<uint8_t> ReadFile(const std::string& path, uint64_t offset, size_t length);
// Writes bytes at a byte offset of an existing file.
void WriteAt(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Installs the driver makers the computer's factory takes; the scripted drivers here.
    virtual void InstallDrivers();

    // Adds a disk over a new image file; returns its id.
    uint32_t AddImageDisk(const std::string& name, uint64_t sectors);
    // Adds such a disk holding a partition table of the test scheme and runs a full refresh.
    uint32_t AddTableDisk(const std::string& name, uint64_t sectors,
                          const std::vector<TableEntry>& entries);
    TestDisk& Disk(uint32_t id);
    // Parameters naming the stage and the computer.
    NamedVars::VarContainer Params() const;
    // A volume of the computer over the portion, and parameters naming it ("VolumeID").
    NamedVars::VarContainer OnVolume(uint32_t portionId);
    Computer& TheComputer() const;

    TestSupport::Sandbox dir;
    DriverScript script;
    std::vector<std::string> lockLog;
    uint32_t stageId = 0;
    uint32_t computerId = 0;
    std::map<uint32_t, std::string> images;  // disk id to image path
};

}  // namespace Fdisk::Testing
