// Test support: a small file-system driver over the framework. Its tree of directories, names
// and file records lives in memory (a fresh volume is empty at every mount); the files' data lie
// in clusters of the volume's sectors and go through the block cache, so what a test writes
// reaches the device at the framework's write-back. The volume's first sector holds a header
// (FormatTestVolume) that the recognition entry looks for; it names the cluster size and the
// path syntax: POSIX (FileSystemDriverPosix) or drive-letter (FileSystemDriverWindows, where
// names compare without regard to ASCII case).
//
// Codes, as the framework's drivers give them: a missing name file_error::not_found, a directory
// where a file is wanted file_error::open (LookupDirectory of a file likewise), an existing name
// for a new entry file_error::exists, a full volume file_error::disk_full, removing a directory
// with remove_file file_error::remove.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/simple_disk.h"
#include "file/driver_objects.h"
#include "file/file_system_driver.h"
#include "file/posix_dir_reference.h"
#include "file/windows_dir_reference.h"

namespace FileTesting {

enum class Syntax : uint32_t { kPosix = 0, kWindows = 1 };

// The first sector of a test volume.
struct TestVolumeHeader {
    char magic[8];
    uint8_t clusterSectors[4];  // little-endian
    uint8_t syntax[4];          // little-endian, a Syntax
    char label[32];             // UTF-8, NUL-padded
};
static_assert(sizeof(TestVolumeHeader) == 48);

inline constexpr char kTestVolumeMagic[8] = {'C', 'O', 'R', 'V', 'T', 'F', 'S', '1'};

// Writes the header of an empty test volume to the device sector `first`.
[[nodiscard]] Fdisk::Error FormatTestVolume(Fdisk::SimpleDisk& device, uint64_t first,
                                            uint32_t clusterSectors, Syntax syntax,
                                            const std::string& label);

// The recognition entry of test volumes: a driver on a volume whose first sector holds the
// header; raises Common::Error for any other volume (the refusal is left alone).
[[nodiscard]] FileSystemDriver* RecognizeTestVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                    uint64_t sectorCount, const void* bootSector,
                                                    Common::Error* refusal = nullptr);

class TestFile;

// The state of a mounted test volume, shared by the driver and its objects.
class TestVolume {
public:
    struct FileNode {
        uint64_t number = 0;
        uint64_t size = 0;
        std::vector<uint64_t> clusters;
        int64_t times[3] = {0, 0, 0};
        uint32_t attributes = 0x20;
        uint32_t mode = 0100644;
        uint32_t links = 1;
        TestFile* open = nullptr;  // the file object while one is open
    };
    struct Entry {
        UString name;
        uint32_t type = 0;       // file_type
        uint32_t directory = 0;  // its id, for a directory
        std::shared_ptr<FileNode> file;
        UString target;              // for a symbolic link
        UString shortName;           // set by SetShortName
        uint32_t attributes = 0x10;  // for a directory
    };
    struct DirNode {
        uint32_t parent = 0;
        std::map<UString, Entry> entries;  // by key (see Key)
    };

    TestVolume(FileSystemDriver& driver, const TestVolumeHeader& header, bool foldCase);

    [[nodiscard]] FileSystemDriver& driver() const { return driver_; }
    [[nodiscard]] uint32_t cluster_sectors() const { return clusterSectors_; }
    [[nodiscard]] uint64_t cluster_bytes() const;
    // The name as the volume keys it (upper-cased ASCII on a drive-letter volume).
    [[nodiscard]] UString Key(const UString& name) const;
    // The directory node, or raises not_found when it was removed.
    [[nodiscard]] DirNode& Directory(uint32_t id);
    [[nodiscard]] bool HasDirectory(uint32_t id) const { return dirs_.count(id) != 0; }
    [[nodiscard]] uint32_t NewDirectory(uint32_t parent);
    void RemoveDirectoryNode(uint32_t id) { dirs_.erase(id); }
    [[nodiscard]] std::shared_ptr<FileNode> NewFile();
    // The shared file object of the node.
    [[nodiscard]] FileSystemDriver::FileObject* FileObjectFor(
        const std::shared_ptr<FileNode>& node);

    // Clusters: each newly taken one is zero-filled in the cache.
    [[nodiscard]] uint64_t TakeCluster();
    void FreeClusters(FileNode& node, size_t keep);
    [[nodiscard]] uint64_t FreeClusterCount() const;

    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) const;
    void GetLabel(char16_t* buffer, uint32_t units) const;
    [[nodiscard]] int Compare(const file_identifier* a, const file_identifier* b) const;
    void Normalize(UString& path) const;
    [[nodiscard]] FileSystemDriver::DirectoryObject* MakeDirectoryObject(uint32_t id);

    // The backup and restore objects (file/testing/test_backup_objects.cpp), off until a test
    // asks for them: attributes (kind 1), then for a file its data (kind 4) in chunks of
    // backupChunk bytes and its times (kind 5). overlongChunk makes ReadChunk claim that many
    // bytes more than it was given room for.
    bool serveBackup = false;
    uint32_t backupChunk = 4096;
    uint32_t backupAlignment = 512;
    uint32_t overlongChunk = 0;
    bool backupNothing = false;  // backup objects that are complete from the start

    // What tests look at.
    std::vector<UString> lookups;  // the names LookupDirectory was asked for
    uint32_t directoryObjectsMade = 0;
    uint32_t fileFlushes = 0;
    uint32_t mkffRequests = 0;
    void CountRequest(const void* request);

private:
    FileSystemDriver& driver_;
    uint32_t clusterSectors_;
    bool foldCase_;
    UString label_;
    std::map<uint32_t, DirNode> dirs_;
    uint32_t nextDirectory_ = 1;
    uint64_t nextFile_ = 1;
    std::vector<bool> usedClusters_;
};

// The two drivers: the same volume under each path syntax.
template <class Base>
class TestDriverOf : public Base {
public:
    TestDriverOf(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
                 const TestVolumeHeader& header, bool foldCase)
        : Base(device, firstSector, sectorCount), volume_(*this, header, foldCase) {}
    ~TestDriverOf() override;

    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override {
        volume_.GetSpace(capacity, free, available);
    }
    void GetLabel(char16_t* buffer, uint32_t units) override { volume_.GetLabel(buffer, units); }
    [[nodiscard]] int CompareIdentifiers(const file_identifier* a,
                                         const file_identifier* b) override {
        return volume_.Compare(a, b);
    }
    void NormalizePath(UString& path) override { volume_.Normalize(path); }
    [[nodiscard]] FileSystemDriver::DirectoryObject* CreateDirectoryObject(uint32_t id) override {
        return volume_.MakeDirectoryObject(id);
    }
    [[nodiscard]] bool CanBackup() override { return volume_.serveBackup; }
    [[nodiscard]] bool CanRestore() override { return volume_.serveBackup; }
    // Counts "MKFF" (which a FAT driver serves) before the framework refuses it.
    void Control(void* request) override {
        volume_.CountRequest(request);
        Base::Control(request);
    }

    [[nodiscard]] TestVolume& volume() { return volume_; }

private:
    TestVolume volume_;
};

using TestPosixDriver = TestDriverOf<FileSystemDriverPosix>;
using TestWindowsDriver = TestDriverOf<FileSystemDriverWindows>;

// The backup and restore objects of a file (through its shared file object) and of a directory.
[[nodiscard]] FileSystemDriver::BackupObject* MakeFileBackupObject(
    TestVolume& volume, FileSystemDriver::FileObject& file,
    const std::shared_ptr<TestVolume::FileNode>& node);
[[nodiscard]] FileSystemDriver::RestoreObject* MakeFileRestoreObject(
    FileSystemDriver::FileObject& file, const std::shared_ptr<TestVolume::FileNode>& node);
[[nodiscard]] FileSystemDriver::BackupObject* MakeDirectoryBackupObject(TestVolume& volume);
[[nodiscard]] FileSystemDriver::RestoreObject* MakeDirectoryRestoreObject();

// The volume of a test driver (null for any other driver).
[[nodiscard]] TestVolume* VolumeOf(FileSystemDriver* driver);

}  // namespace FileTesting
