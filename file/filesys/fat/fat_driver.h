// FATDriver: the program's own driver for FAT12, FAT16 and FAT32 volumes, over the block cache
// of the file-system driver framework. Opening checks the boot sector and derives the FAT type
// and the geometry; the driver then owns the volume-wide state its objects share (geometry, the
// free-cluster count with its FSInfo copy, the FAT handler and the allocation cursor). Its
// directory, file and iterator objects (FATDirectory, FATFile, FATIterator) serve the
// framework's references. Block numbers are device sectors counted from the volume's first
// sector; a volume whose own sectors are larger holds several device sectors per volume sector,
// and its geometry below is kept in device sectors.
//
// The boot sector is never written. Every change of a cached run is preceded by the framework's
// write test (CheckWritable), so a device that refuses writes fails at the first change.
// Chains are followed as runs of consecutive clusters; a chain that comes back to a cluster it
// passed loops, and every walk stops there with file_error::corrupted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/error.h"
#include "common/file/file_object.h"
#include "common/ustring.h"
#include "file/driver_objects.h"
#include "file/driver_requests.h"
#include "file/windows_dir_reference.h"

// The tags of the boot-sector refusals a caller can tell apart (code file_error::corrupted): no
// 0xAA55 signature, a first byte that is no jump, a cluster size that is no power of two.
inline constexpr uint64_t kFatSignatureTag = 0x4641540100000002ull;
inline constexpr uint64_t kFatJumpTag = 0x4641540100000003ull;
inline constexpr uint64_t kFatClusterSizeTag = 0x4641540100000004ull;

// A run of clusters: first .. end - 1, and next: the continuation after the run (the FAT value
// of its last cluster for a chain run; where the following search goes on for a free run). As
// an input, next is where a chain walk or a search starts.
struct ClusterRun {
    uint32_t first = 2;
    uint32_t end = 2;
    uint32_t next = 2;
};

// The clusters a chain walk has passed, as runs of consecutive clusters. A chain that comes
// back to one of them loops. Each run is checked and entered in logarithmic time, so a walk
// over a long chain stays linear in its runs.
class ChainVisits {
public:
    // False when the run's first cluster was passed already. Otherwise the run is cut before
    // the first cluster of it that was passed (its next becomes that cluster, so the walk meets
    // it next) and what remains is recorded.
    [[nodiscard]] bool Admit(ClusterRun& run);
    [[nodiscard]] bool Passed(uint32_t cluster) const;
    void Clear() noexcept { runs_.clear(); }

private:
    std::map<uint32_t, uint32_t> runs_;  // first cluster -> end
};

class FATDriver : public FileSystemDriverWindows {
public:
    class FATHandler;
    class FATDirectory;
    class FATFile;
    class FATIterator;

    enum class FatType : uint32_t { kFat12 = 12, kFat16 = 16, kFat32 = 32 };

    // A driver for the volume, or null when the constructor raises Common::Error; that error is
    // kept in *refusal when given (emptied when a driver is made).
    [[nodiscard]] static FATDriver* TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                            uint64_t sectorCount, const void* bootSector,
                                            Common::Error* refusal = nullptr);

    // Raises file_error::corrupted for a volume that is not FAT or whose boot sector fails a check.
    FATDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
              const void* bootSector);
    ~FATDriver() override;

    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override;
    void GetLabel(char16_t* buffer, uint32_t units) override;
    [[nodiscard]] int CompareIdentifiers(const file_identifier* a,
                                         const file_identifier* b) override;
    // Upper-cases the key: FAT names compare without regard to case.
    void NormalizePath(UString& path) override;
    // "MKFF" runs MakeFirstFiles; other tags go to the framework.
    void Control(void* request) override;
    [[nodiscard]] DirectoryObject* CreateDirectoryObject(uint32_t id) override;
    // Copies the dirty FAT sectors into every FAT when the FATs are mirrored, then writes the
    // other dirty runs. A run whose write fails stays dirty; the first failure is raised.
    void WriteDirtyBlocks() override;
    // The cluster when valid, else 2: where free-space searches start.
    [[nodiscard]] virtual uint32_t ClampCluster(uint32_t cluster);

    // The current free-cluster count (FSInfo when usable, else one scan of the FAT). Raises
    // file_error::corrupted when mustBeValid is set and the FSInfo sector turns out invalid.
    [[nodiscard]] uint32_t GetFreeClusterCount(bool mustBeValid);
    // One free cluster, already marked end of chain; file_error::disk_full when the volume is full.
    [[nodiscard]] uint32_t AllocateCluster();
    // Frees the chain from `first` (0 frees nothing), dropping its cached data unwritten. The
    // chain is walked whole before anything changes: a looping one raises file_error::corrupted.
    void FreeChain(uint32_t first);
    // Moves the root entries of the two 8.3 names (the second may be null) to entries 0 and 1.
    void MakeFirstFiles(const char16_t* firstName, const char16_t* secondName);

    // The runs of the chain from `first`, in chain order; file_error::corrupted when it comes back
    // to a cluster it passed (a loop).
    [[nodiscard]] std::vector<ClusterRun> ChainRuns(uint32_t first);
    // The number of clusters of that chain, with the same refusal.
    [[nodiscard]] uint32_t ChainLength(uint32_t first);

    [[nodiscard]] bool IsValidCluster(uint32_t cluster) const noexcept {
        return cluster - 2 < clusterCount_;
    }
    [[nodiscard]] uint64_t ClusterBlock(uint32_t cluster) const noexcept {
        return uint64_t{cluster - 2} * sectorsPerCluster_ + firstDataSector_;
    }
    [[nodiscard]] uint32_t cluster_bytes() const noexcept {
        return sectorsPerCluster_ * sector_size();
    }
    [[nodiscard]] bool is_fat32() const noexcept { return rootCluster_ != 0; }
    [[nodiscard]] FatType fat_type() const noexcept { return type_; }
    [[nodiscard]] uint32_t cluster_count() const noexcept { return clusterCount_; }
    [[nodiscard]] uint32_t root_cluster() const noexcept { return rootCluster_; }
    [[nodiscard]] uint32_t sectors_per_cluster() const noexcept { return sectorsPerCluster_; }
    [[nodiscard]] uint32_t reserved_sectors() const noexcept { return reservedSectors_; }
    [[nodiscard]] uint32_t sectors_per_fat() const noexcept { return sectorsPerFat_; }
    [[nodiscard]] uint32_t fat_count() const noexcept { return fatCount_; }
    [[nodiscard]] uint32_t active_fat_start() const noexcept { return activeFatStart_; }
    [[nodiscard]] uint32_t root_directory_sectors() const noexcept { return rootDirSectors_; }
    [[nodiscard]] uint32_t first_data_sector() const noexcept { return firstDataSector_; }
    [[nodiscard]] uint32_t fsinfo_sector() const noexcept { return fsInfoSector_; }
    // The FSInfo copy of the backup boot area; 0 when the volume has none.
    [[nodiscard]] uint32_t backup_fsinfo_sector() const noexcept { return backupFsInfoSector_; }
    [[nodiscard]] bool mirrors_fats() const noexcept { return mirrorFats_; }
    [[nodiscard]] FATHandler& handler() const noexcept { return *handler_; }
    [[nodiscard]] ClusterRun& allocation_cursor() noexcept { return cursor_; }
    [[nodiscard]] FATDirectory& Directory(uint32_t id);
    // Whether a cached run starting at the block is referenced.
    [[nodiscard]] bool RunReferenced(uint64_t block);

private:
    // Turns the geometry, read in the volume's sectors, into device sectors (`scale` of them
    // per volume sector); file_error::corrupted when the data area would start beyond 32 bits of
    // them.
    void ScaleToDevice(uint32_t scale);
    // The label bytes of the root's label entry or of the boot sector.
    void ReadLabelBytes(uint8_t (&label)[11]);
    // Writes the free count into both FSInfo copies when this mount changed the volume and the
    // count differs from the one FSInfo held. A volume that was only read is never written.
    void StoreFreeCount();

    uint32_t clusterCount_ = 0;
    uint32_t rootCluster_ = 0;
    uint32_t sectorsPerCluster_ = 0;
    uint32_t reservedSectors_ = 0;
    uint32_t fsInfoSector_ = 0;
    uint32_t backupFsInfoSector_ = 0;
    uint32_t sectorsPerFat_ = 0;
    uint32_t fatCount_ = 0;
    uint32_t activeFatStart_ = 0;
    uint32_t rootDirSectors_ = 0;
    uint32_t firstDataSector_ = 0;
    uint32_t fsInfoFreeCount_ = 0;
    uint32_t freeClusterCount_ = 0;
    bool freeCountKnown_ = false;
    bool mirrorFats_ = false;
    FatType type_ = FatType::kFat12;
    std::unique_ptr<FATHandler> handler_;
    ClusterRun cursor_;
};

// Reads and writes the entries of the active FAT through the block cache.
class FATDriver::FATHandler {
public:
    explicit FATHandler(FATDriver& driver) noexcept : driver_(driver) {}
    virtual ~FATHandler();
    FATHandler(const FATHandler&) = delete;
    FATHandler& operator=(const FATHandler&) = delete;

    // From run.next: false when it is not a valid cluster; else the run of clusters linked one
    // after the other from there, with next the FAT value of its last cluster.
    [[nodiscard]] virtual bool NextRun(ClusterRun& run) = 0;
    // Free clusters from run.next on (wrapping to 2 when `wrap`): run.first .. run.end - 1 and
    // run.next where the next search goes on; false when none is found after one pass.
    [[nodiscard]] virtual bool FindFreeRun(ClusterRun& run, bool wrap) = 0;
    // Writes one entry (the write test first) and marks its block dirty.
    virtual void SetEntry(uint32_t cluster, uint32_t value) = 0;
    [[nodiscard]] virtual uint32_t CountFree() = 0;
    // The value of one entry (masked as the type reads it).
    [[nodiscard]] virtual uint32_t GetEntry(uint32_t cluster) = 0;

protected:
    FATDriver& driver_;
};

[[nodiscard]] std::unique_ptr<FATDriver::FATHandler> MakeFat12Handler(FATDriver& driver);
[[nodiscard]] std::unique_ptr<FATDriver::FATHandler> MakeFat16Handler(FATDriver& driver);
[[nodiscard]] std::unique_ptr<FATDriver::FATHandler> MakeFat32Handler(FATDriver& driver);

// The error callers catch to tell an absent name from other failures (file_error::not_found).
class FileNotFound : public Common::Error {
public:
    explicit FileNotFound(uint64_t tag);
};
