/*
 * Sets up a stage with a local computer for each test and adds disks and volumes to it. The
 * helpers find the computer through stageId and computerId, so SetUp must run first. Each disk is
 * backed by an image file whose path is kept in images under the disk's id, which lets a test
 * change the content directly in the file.
 */
#include "fdisk/ver2/testing/model_fixture.h"

#include <filesystem>
#include <fstream>

#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/open_image.h"

namespace Fdisk::Testing {

// Throws when the file doesn't exist, because file_size is called without an error code.
std::vector<uint8_t> ReadFile(const std::string& path) {
    return ReadFile(path, 0, std::filesystem::file_size(path));
}

std::vector<uint8_t> ReadFile(const std::string& path, uint64_t offset, size_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(length);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    // Cut to what was really read: 20 bytes asked for at offset 90 of a 100-byte file give 10, and
    // a file that can't be opened gives none.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void WriteAt(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both reading and writing keeps the existing content, where writing alone would
    // truncate it. The file must already exist.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void ModelTest::InstallDrivers() {
    InstallScriptedDrivers(script);
}

void ModelTest::SetUp() {
    InstallDrivers();
    stageId = Master::Create();
    computerId = GetStage(stageId).CreateLocalComputer();
}

void ModelTest::TearDown() {
    // The model is destroyed before the driver makers are cleared, the reverse of SetUp.
    Master::Destroy();
    SetDriverMakers({});
}

uint32_t ModelTest::AddImageDisk(const std::string& name, uint64_t sectors) {
    const std::string path = dir.MakeImage(name, sectors * 512);
    Error error;
    auto device = OpenImage(path, error);
    EXPECT_TRUE(error.IsEmpty());
    const uint32_t id =
        TheComputer().AddDisk(std::make_unique<TestDisk>(std::move(device), &lockLog));
    images[id] = path;
    return id;
}

uint32_t ModelTest::AddTableDisk(const std::string& name, uint64_t sectors,
                                 const std::vector<TableEntry>& entries) {
    const uint32_t id = AddImageDisk(name, sectors);
    // The table reaches the file only after the disk has joined the computer, hence the full
    // refresh that follows.
    WriteAt(images.at(id), 0, EncodeTable(entries, 512));
    TheComputer().GetManager().Refresh(PSManager::kRefreshFull);
    return id;
}

TestDisk& ModelTest::Disk(uint32_t id) {
    // A disk of another type makes the reference cast throw std::bad_cast.
    return dynamic_cast<TestDisk&>(GetDisk(stageId, computerId, id));
}

NamedVars::VarContainer ModelTest::Params() const {
    NamedVars::VarContainer params;
    EXPECT_TRUE(params.Set(Keys::StageID, static_cast<unsigned long>(stageId)).IsEmpty());
    EXPECT_TRUE(params.Set(Keys::ComputerID, static_cast<unsigned long>(computerId)).IsEmpty());
    return params;
}

NamedVars::VarContainer ModelTest::OnVolume(uint32_t portionId) {
    // The volume has no device, only the portion's id. Each call adds another volume, even for the
    // same portion.
    const uint32_t volumeId =
        TheComputer().AddVolume(std::make_unique<TestVolume>(stageId, computerId, portionId, 0));
    NamedVars::VarContainer params = Params();
    EXPECT_TRUE(params.Set(Keys::VolumeID, static_cast<unsigned long>(volumeId)).IsEmpty());
    return params;
}

Computer& ModelTest::TheComputer() const {
    return GetComputer(stageId, computerId);
}

}  // namespace Fdisk::Testing
