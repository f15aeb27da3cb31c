// ntfs::NTFSDriver: the file-system driver of NTFS volumes (Windows path syntax). It checks the
// boot sector, derives the geometry, and owns the volume-wide objects: the MFT record store, the
// cache of open file records, the attribute definitions, the upcase table and the cluster
// allocator. Every byte passes through the framework's block cache; nothing here writes the
// device directly, and the boot sector is never written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_bitmap.h"
#include "file/filesys/ntfs/ntfs_mft.h"
#include "file/filesys/ntfs/ntfs_record.h"
#include "file/filesys/ntfs/ntfs_upcase.h"
#include "file/windows_dir_reference.h"

namespace ntfs {

class ObjectIdIndex;
class ReparseIndex;
class SecurityStore;

class NTFSDriver : public FileSystemDriverWindows {
public:
    class ClusterAllocator final : public Bitmap {
    public:
        explicit ClusterAllocator(NTFSDriver& driver) : Bitmap(driver, kBitmapRecord, kData, {}) {}
    };

    // A new driver when the volume holds NTFS this driver mounts, else null; the mount's error
    // goes to *refusal when given. Other exceptions pass.
    [[nodiscard]] static FileSystemDriver* TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                   uint64_t sectorCount, const void* bootSector,
                                                   Common::Error* refusal = nullptr);
    // Mounts; raises Common::Error (0x4000d for a boot sector or a structure it refuses).
    NTFSDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
               const void* bootSector);
    // The directory cache, the owned objects (which write their records into the cache), then
    // the cache to the device. Failures are traced.
    ~NTFSDriver() override;

    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override;
    void GetLabel(char16_t* buffer, uint32_t units) override;
    [[nodiscard]] int CompareIdentifiers(const file_identifier* a,
                                         const file_identifier* b) override;
    // Folds every unit through the upcase table.
    void NormalizePath(UString& path) override;
    // "SYPR" reads or sets the protect-system-files flag; "DMNT" retires the spare MFT record
    // before the flush.
    void Control(void* request) override;
    // The directory of record id + 5 (ntfs_objects.h).
    [[nodiscard]] DirectoryObject* CreateDirectoryObject(uint32_t id) override;
    // Files and directories give backup and restore objects (ntfs_backup.h).
    [[nodiscard]] bool CanBackup() override { return true; }
    [[nodiscard]] bool CanRestore() override { return true; }

    // Geometry.
    [[nodiscard]] uint32_t sectors_per_cluster() const noexcept { return sectorsPerCluster_; }
    [[nodiscard]] uint32_t bytes_per_cluster() const noexcept { return bytesPerCluster_; }
    [[nodiscard]] uint32_t sectors_per_record() const noexcept { return sectorsPerRecord_; }
    [[nodiscard]] uint32_t bytes_per_record() const noexcept { return bytesPerRecord_; }
    [[nodiscard]] uint32_t sectors_per_index() const noexcept { return sectorsPerIndex_; }
    [[nodiscard]] uint32_t bytes_per_index() const noexcept { return bytesPerIndex_; }
    [[nodiscard]] uint64_t mft_cluster() const noexcept { return mftCluster_; }
    [[nodiscard]] uint64_t total_sectors() const noexcept { return totalSectors_; }
    [[nodiscard]] uint64_t cluster_count() const noexcept { return clusterCount_; }
    [[nodiscard]] uint16_t version() const noexcept { return version_; }
    [[nodiscard]] const uint8_t* volume_object_id() const noexcept { return objectId_; }
    [[nodiscard]] bool protect_system_files() const noexcept { return protect_; }
    [[nodiscard]] bool log_reset() const noexcept { return logReset_; }

    // Owned objects.
    [[nodiscard]] Mft& mft() noexcept { return *mft_; }
    [[nodiscard]] FileRecordCache& records() noexcept { return *records_; }
    [[nodiscard]] const AttrDefTable& GetAttributeDefinitions() const noexcept {
        return *attrDefs_;
    }
    [[nodiscard]] const UpcaseTable& GetUpcaseTable() const noexcept { return *upcase_; }
    [[nodiscard]] ClusterAllocator& cluster_allocator() noexcept { return *clusters_; }
    // The security store and the $Extend indexes, made by the mount of a 3.x volume; null on
    // older volumes.
    [[nodiscard]] SecurityStore* GetSecurityStore() const noexcept { return security_.get(); }
    [[nodiscard]] ObjectIdIndex* GetObjectIdIndex() const noexcept { return objectIds_.get(); }
    [[nodiscard]] ReparseIndex* GetReparseIndex() const noexcept { return reparse_.get(); }

    // Records.
    // Records through the cache; 0x4000d once the cache is gone (at teardown).
    [[nodiscard]] BaseFileRecordImpl& GetFileRecord(uint64_t number);
    [[nodiscard]] FileRecordHandle OpenFileRecord(uint64_t number) {
        return FileRecordHandle(*this, &GetFileRecord(number), true);
    }
    void ReleaseFileRecord(BaseFileRecord& record) noexcept {
        if (records_) {
            records_->Release(record);
        }
    }
    [[nodiscard]] uint8_t* GetRawRecord(uint64_t number) { return mft_->GetRecordBuffer(number); }
    void ReleaseRawRecord(const MftReference& reference) noexcept {
        if (mft_) {
            mft_->ReleaseRecordBuffer(reference);
        }
    }
    void WriteFileRecord(uint64_t number) { mft_->FlushRecord(number); }
    [[nodiscard]] uint8_t* AllocateFileRecord(MftReference& reference, BaseFileRecord* requester) {
        return mft_->NewRecord(reference, requester);
    }
    void FreeFileRecord(const MftReference& reference) { mft_->FreeRecord(reference); }

    // Clusters.
    // The cluster allocator's; 0x4000d once it is gone (at teardown).
    [[nodiscard]] std::vector<Extent> AllocateClusters(uint32_t count, uint32_t* obtained);
    void FreeClusters(uint64_t first, uint32_t count);
    // Writes bytes through a run list, cluster by cluster through the cache.
    uint32_t WriteRuns(const WriteRequest& request, const uint8_t* data, uint32_t count);
    // The non-resident form of a resident attribute record: clusters taken for its value (too
    // few: 0x40004, nothing kept), the value written into them. The caller owns the buffer.
    [[nodiscard]] std::vector<uint8_t> MakeNonResidentRecord(const uint8_t* header);
    // Before the first change of a mount: the "NTFS" client of each restart page of $LogFile
    // loses its LSNs (the smaller one becomes the area's current LSN) and the page is written
    // back, so that no system replays the log over our changes. A log whose restart page this
    // code cannot read (a newer layout, a damaged header) is refused with 0x4000c before
    // anything is written. Once per mount; the reset's own writes do not start it again.
    void ResetLogFile();

    // The open file objects by record number (low 32 bits); the first entered stays.
    [[nodiscard]] FileObject* FindOpenFile(uint64_t number) const;
    void RegisterOpenFile(uint64_t number, FileObject* file);
    void UnregisterOpenFile(uint64_t number, FileObject* file) noexcept;

private:
    void CheckBootSector(const uint8_t* boot);
    void LoadVolumeInformation();
    void DestroyOwned() noexcept;

    uint32_t sectorsPerCluster_ = 0;
    uint32_t bytesPerCluster_ = 0;
    uint32_t sectorsPerRecord_ = 0;
    uint32_t bytesPerRecord_ = 0;
    uint32_t sectorsPerIndex_ = 0;
    uint32_t bytesPerIndex_ = 0;
    uint64_t mftCluster_ = 0;
    uint64_t totalSectors_ = 0;
    uint64_t clusterCount_ = 0;
    uint16_t version_ = 0;
    uint8_t objectId_[16] = {};
    bool protect_ = true;
    bool logReset_ = false;
    bool resettingLog_ = false;
    std::map<uint64_t, FileObject*> openFiles_;
    std::unique_ptr<Mft> mft_;
    std::unique_ptr<FileRecordCache> records_;
    std::unique_ptr<AttrDefTable> attrDefs_;
    std::unique_ptr<UpcaseTable> upcase_;
    std::unique_ptr<ClusterAllocator> clusters_;
    std::unique_ptr<SecurityStore> security_;
    std::unique_ptr<ObjectIdIndex> objectIds_;
    std::unique_ptr<ReparseIndex> reparse_;
};

}  // namespace ntfs
