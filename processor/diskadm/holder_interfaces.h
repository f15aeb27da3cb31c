// The interfaces of the holder tree: a computer (or a computer read from a backup archive) holds
// disks, and a disk holds its spaces (partitions, free spaces, partition tables, the MBR area and
// spaces of no known kind). Each node is one counted object; the views reach it only through
// these interfaces. Sector numbers and counts are 64-bit: disks above 2 TiB have spaces past
// sector 2^32. The kind interfaces derive virtually from their bases, so that an object that
// implements a kind and its bases through separate classes has one Holder and one DiskSpace part.
#pragma once

#include <cstdint>
#include <set>

#include "processor/interface/interface_item.h"
#include "processor/string/string.h"

namespace DaProcessor {

using Processor::InterfaceId;
using Processor::Ref;

// A node of the holder tree as the browser and the views see it.
class BrowserItem : public Processor::BrowserItem {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kBrowserItem;

    Ref<> QueryInterface(InterfaceId id) override;

    // Makes the node the layer's current selection; true when it was found.
    virtual bool Select() = 0;
    // True when the layer's current selection is this node.
    [[nodiscard]] virtual bool IsSelected() = 0;
    // The layer's textual id of the node, which selects it again; false when it has none.
    virtual bool GetStringId(Processor::String& out) = 0;
    // True for computers and disks; false for every space.
    [[nodiscard]] virtual bool HasChildren() = 0;
    [[nodiscard]] virtual int GetItemKind() = 0;

protected:
    ~BrowserItem() override = default;
};

class Holder : public virtual Processor::Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kHolder;

    Ref<> QueryInterface(InterfaceId id) override;

    // The same behaviour as the operations of the same names of BrowserItem.
    virtual bool Select() = 0;
    [[nodiscard]] virtual bool IsSelected() = 0;
    virtual bool GetStringId(Processor::String& out) = 0;
    // True when the item kind is one of `kinds`.
    [[nodiscard]] virtual bool IsOfKind(const std::set<int>& kinds) = 0;
    // The naming mode of the node's computer: 3 names partitions the Linux way.
    [[nodiscard]] virtual bool UsesLinuxNames() = 0;
    [[nodiscard]] virtual bool IsNamingMode1() = 0;
    [[nodiscard]] virtual bool IsNamingMode2() = 0;

protected:
    ~Holder() override = default;
};

class Computer : public virtual Holder {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kComputer;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual uint32_t GetComputerId() = 0;

protected:
    ~Computer() override = default;
};

// A computer read from a backup archive, shown at one of its points in time.
class Archive : public virtual Computer {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kArchive;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual int32_t GetArchivePoint() = 0;

protected:
    ~Archive() override = default;
};

class Disk : public virtual Holder {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kDisk;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual double GetSize() = 0;  // bytes
    [[nodiscard]] virtual uint32_t GetDiskId() = 0;
    [[nodiscard]] virtual uint32_t GetNumber() = 0;
    [[nodiscard]] virtual uint64_t GetSectorCount() = 0;
    [[nodiscard]] virtual uint32_t GetSectorSize() = 0;
    // The unit the size format picks for GetSize.
    [[nodiscard]] virtual int GetSizeUnit() = 0;
    [[nodiscard]] virtual uint32_t GetComputerId() = 0;
    [[nodiscard]] virtual bool IsArchiveDisk() = 0;
    [[nodiscard]] virtual bool IsDynamic() = 0;
    // The layer's collection of dynamic and GPT volumes.
    [[nodiscard]] virtual bool IsVolumeDisk() = 0;
    // Dynamic or another layout the layer cannot edit.
    [[nodiscard]] virtual bool IsUnsupported() = 0;
    [[nodiscard]] virtual bool IsGpt() = 0;
    // Take every volume of the disk, or its partition structure, for an operation.
    virtual bool LockDisk() = 0;
    virtual bool LockPartitionStructure() = 0;
    // Makes the partition of the disk whose extent holds `sector` current.
    virtual bool SelectPartitionAt(uint64_t sector) = 0;
    virtual bool UnlockPartitionStructure() = 0;

protected:
    ~Disk() override = default;
};

class DiskSpace : public virtual Holder {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kDiskSpace;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual uint64_t GetStart() = 0;
    [[nodiscard]] virtual double GetSize() = 0;  // length times sector size
    [[nodiscard]] virtual uint32_t GetDiskId() = 0;
    [[nodiscard]] virtual uint64_t GetLength() = 0;
    [[nodiscard]] virtual uint32_t GetSectorSize() = 0;
    // The disk's layout type byte: 0 supported, 0x42 dynamic, 0x44/0x54/0x55 overlays, 0xEE GPT.
    [[nodiscard]] virtual int GetLayoutType() = 0;
    [[nodiscard]] virtual bool IsReadWrite() = 0;

protected:
    ~DiskSpace() override = default;
};

class Partition : public virtual DiskSpace {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kPartition;

    Ref<> QueryInterface(InterfaceId id) override;

    // The layer's file-system code: 0 none, 1-6 Linux, 7 NTFS, 8 HPFS, 9 FAT16, 10 FAT32, 11 swap.
    [[nodiscard]] virtual int GetFileSystem() = 0;
    [[nodiscard]] virtual int GetErrorCode() = 0;
    [[nodiscard]] virtual uint64_t GetFreeSectors() = 0;
    [[nodiscard]] virtual double GetFreeSize() = 0;
    [[nodiscard]] virtual uint32_t GetPartitionId() = 0;
    [[nodiscard]] virtual const Processor::String& GetLabel() = 0;
    [[nodiscard]] virtual const Processor::String& GetPath() = 0;
    // 'A' to 'Z', 0 for none.
    [[nodiscard]] virtual char GetLetter() = 0;
    [[nodiscard]] virtual uint16_t GetLetter95() = 0;
    [[nodiscard]] virtual uint16_t GetLetter9x() = 0;
    [[nodiscard]] virtual uint32_t GetNumber() = 0;
    [[nodiscard]] virtual uint32_t GetIndexedNumber() = 0;
    [[nodiscard]] virtual uint8_t GetType() = 0;
    [[nodiscard]] virtual bool CanMount() = 0;
    [[nodiscard]] virtual bool CanSetLetter() = 0;
    [[nodiscard]] virtual bool IsActive() = 0;
    [[nodiscard]] virtual bool WillFormat() = 0;
    [[nodiscard]] virtual bool IsFreeKnown() = 0;
    [[nodiscard]] virtual bool IsHidden() = 0;
    [[nodiscard]] virtual bool IsPrimary() = 0;
    [[nodiscard]] virtual bool HasUsableFileSystem() = 0;
    // Type 0xBC: the maker's protected backup partition.
    [[nodiscard]] virtual bool IsSheltra() = 0;
    [[nodiscard]] virtual bool IsVolume() = 0;
    [[nodiscard]] virtual bool IsUnusableFs() = 0;
    [[nodiscard]] virtual bool CanBrowseFiles() = 0;
    virtual bool Lock() = 0;

protected:
    ~Partition() override = default;
};

// The kinds of space that add no operation of their own.
class FreeSpace : public virtual DiskSpace {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kFreeSpace;
    Ref<> QueryInterface(InterfaceId id) override;

protected:
    ~FreeSpace() override = default;
};

class Table : public virtual DiskSpace {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kTable;
    Ref<> QueryInterface(InterfaceId id) override;

protected:
    ~Table() override = default;
};

// The MBR and track-0 area.
class MBR : public virtual DiskSpace {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMBR;
    Ref<> QueryInterface(InterfaceId id) override;

protected:
    ~MBR() override = default;
};

class UnknownDiskSpace : public virtual DiskSpace {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kUnknownDiskSpace;
    Ref<> QueryInterface(InterfaceId id) override;

protected:
    ~UnknownDiskSpace() override = default;
};

}  // namespace DaProcessor
