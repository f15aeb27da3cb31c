// The holder objects: one counted object per node of the disk-administration layer's tree. A
// holder keeps only the numeric ids by which the layer names its node (computer id, archive
// point, disk id, first sector, partition id), so it stays valid while the layer rebuilds its own
// objects. To read anything it makes the node the layer's selection under a DaSelectionGuard and
// reads the layer's values by id; it loads once, on the first query for one of its own
// interfaces, and never again (a fresh view of a changed node needs a new holder or a clone).
#pragma once

#include <cstdint>
#include <set>

#include "processor/diskadm/holder_interfaces.h"
#include "processor/interface/interface_text.h"

namespace DaProcessor {

// Item kinds (GetItemKind).
enum ItemKind : int {
    ItemComputer = 1,
    ItemBasicDisk = 2,
    ItemUnsupportedDisk = 3,
    ItemDynamicDisk = 4,
    ItemVolumeDisk = 5,
    ItemGptDisk = 6,
    ItemTable = 7,
    ItemLayoutSpace = 8,
    ItemUnknownSpace = 9,
    ItemFreeSpace = 10,
    ItemPrimary = 11,
    ItemLogical = 12,
    ItemVolume = 13,
    ItemMbr = 14,
};

// Icon codes (GetIcon).
enum IconCode : int {
    IconComputer = 0,
    IconDisk = 1,
    IconVolumeDisk = 2,
    IconPrimary = 3,
    IconActivePrimary = 4,
    IconHiddenPrimary = 5,
    IconLogical = 6,
    IconHiddenLogical = 7,
    IconFreeSpace = 8,
    IconTable = 9,
    IconSheltra = 10,
    IconError = 11,
    IconGeneric = 12,
};

// The icon variant that shows a partition's file-system error marker.
inline constexpr int kIconVariantMarker = 1;

// Colour codes (GetColor).
enum ColorCode : int {
    ColorPrimary = 0,
    ColorLogical = 1,
    ColorFree = 2,
    ColorOther = 3,
    ColorVolume = 4,
};

// A disk's layout class, from the layer's layout type byte.
enum LayoutClass : int32_t {
    kLayoutSupported = 0,
    kLayoutSpecial = 1,  // an overlay or another layout the layer cannot edit
    kLayoutDynamic = 2,
    kLayoutGpt = 3,
    kLayoutVolumeDisk = 4,
};

// A partition's role.
enum PartitionRole : int32_t {
    kRolePrimary = 0,
    kRoleLogical = 1,
    kRoleVolume = 2,  // a volume on the layer's volume disk
};

class HolderImpl : public BrowserItem,
                   public Processor::TextInterface,
                   public Processor::ColorInterface,
                   public Processor::IconInterface,
                   public virtual Holder {
public:
    Ref<> QueryInterface(InterfaceId id) override;

    bool GetStringId(Processor::String& out) override;
    bool HasChildren() override { return false; }

    bool IsOfKind(const std::set<int>& kinds) override;
    bool UsesLinuxNames() override;
    bool IsNamingMode1() override;
    bool IsNamingMode2() override;

    // The interface entries; each calls the per-kind operation below.
    bool GetText(int textKind, Processor::String& out, int reserved) override;
    int GetIcon(int variant) override;
    int GetIconState() override;
    int GetColor() override;

    virtual bool GetKindText(int textKind, Processor::String& out, int reserved);
    virtual int GetKindIcon(int variant) = 0;
    virtual int GetKindIconState() { return 0; }
    virtual int GetKindColor() { return ColorOther; }

    // The query chain: the kind interfaces of the class first, then the interfaces of every
    // holder. The answers for the holder's own interfaces load it first; those for the
    // browser-item and compare interfaces do not.
    virtual Ref<> QueryInterfaceById(InterfaceId id);

    [[nodiscard]] bool IsLoaded() const { return (flags_ & kLoaded) != 0; }
    // Loads the values once, under a selection guard, with the node selected.
    void EnsureLoaded();

protected:
    ~HolderImpl() override = default;

    // Reads the values of the current selection (the node, when Select found it).
    virtual void Load();

    static constexpr uint32_t kLoaded = 1;

    int32_t namingMode_ = 0;
    Processor::String stringId_;
    uint32_t flags_ = 0;
};

class ComputerImpl : public HolderImpl, public virtual Computer {
public:
    explicit ComputerImpl(uint32_t computerId) : computerId_(computerId) {}

    bool Select() override;
    bool IsSelected() override;
    bool HasChildren() override { return true; }
    int GetItemKind() override { return ItemComputer; }
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int) override { return IconComputer; }
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

    uint32_t GetComputerId() override { return computerId_; }

protected:
    ~ComputerImpl() override = default;

    uint32_t computerId_;
};

class ArchiveImpl : public ComputerImpl, public virtual Archive {
public:
    ArchiveImpl(uint32_t computerId, int32_t archivePoint)
        : ComputerImpl(computerId), archivePoint_(archivePoint) {}

    bool Select() override;
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

    uint32_t GetComputerId() override { return computerId_; }
    int32_t GetArchivePoint() override { return archivePoint_; }

protected:
    ~ArchiveImpl() override = default;

    int32_t archivePoint_;
};

class DiskImpl : public HolderImpl, public virtual Disk {
public:
    // `archivePoint` -1: the disk's computer is no archive computer.
    DiskImpl(uint32_t computerId, uint32_t diskId, int32_t archivePoint)
        : computerId_(computerId), diskId_(diskId), archivePoint_(archivePoint) {}

    bool Select() override;
    bool IsSelected() override;
    bool HasChildren() override { return true; }
    int GetItemKind() override;
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int) override;
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

    double GetSize() override;
    uint32_t GetDiskId() override { return diskId_; }
    uint32_t GetNumber() override { return number_; }
    uint64_t GetSectorCount() override { return sectorCount_; }
    uint32_t GetSectorSize() override { return sectorSize_; }
    int GetSizeUnit() override;
    uint32_t GetComputerId() override { return computerId_; }
    bool IsArchiveDisk() override { return archiveDisk_; }
    bool IsDynamic() override { return layoutClass_ == kLayoutDynamic; }
    bool IsVolumeDisk() override { return layoutClass_ == kLayoutVolumeDisk; }
    bool IsUnsupported() override {
        return layoutClass_ == kLayoutDynamic || layoutClass_ == kLayoutSpecial;
    }
    bool IsGpt() override { return layoutClass_ == kLayoutGpt; }
    bool LockDisk() override;
    bool LockPartitionStructure() override;
    bool SelectPartitionAt(uint64_t sector) override;
    bool UnlockPartitionStructure() override;

    // The drive letters of the disk's partitions, sorted: "C:, D:".
    [[nodiscard]] const Processor::String& GetLetters() const { return letters_; }
    [[nodiscard]] int32_t GetLayoutClass() const { return layoutClass_; }

protected:
    ~DiskImpl() override = default;
    void Load() override;

    int32_t layoutClass_ = kLayoutSupported;
    uint32_t computerId_;
    uint32_t diskId_;
    int32_t archivePoint_;
    uint32_t number_ = 0;
    Processor::String letters_;
    uint32_t sectorSize_ = 0;
    uint64_t sectorCount_ = 0;
    uint32_t interfaceType_ = 0;
    uint32_t host_ = 0;
    uint32_t bus_ = 0;
    uint32_t target_ = 0;
    bool archiveDisk_ = false;
    Processor::String systemName_;
    Processor::String model_;
};

// A space on a disk; as a class of its own, free space on a disk whose layout is not supported.
class DiskSpaceImpl : public HolderImpl, public virtual DiskSpace {
public:
    DiskSpaceImpl(uint32_t computerId, uint32_t diskId, uint64_t start)
        : computerId_(computerId), diskId_(diskId), start_(start) {}

    bool Select() override;
    bool IsSelected() override;
    int GetItemKind() override { return ItemLayoutSpace; }
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int) override { return IconGeneric; }
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

    uint64_t GetStart() override { return start_; }
    double GetSize() override;
    uint32_t GetDiskId() override { return diskId_; }
    uint64_t GetLength() override { return length_; }
    uint32_t GetSectorSize() override { return sectorSize_; }
    int GetLayoutType() override { return layoutType_; }
    bool IsReadWrite() override { return readWrite_; }

    [[nodiscard]] uint32_t GetComputerId() const { return computerId_; }

protected:
    ~DiskSpaceImpl() override = default;
    void Load() override;
    // Same first sector, disk and length as the space `other`.
    bool SameSpace(const Ref<DiskSpace>& other);

    uint32_t computerId_;
    uint32_t diskId_;
    uint64_t start_;
    uint64_t length_ = 0;
    uint32_t sectorSize_ = 0;
    int32_t layoutType_ = 0;
    uint64_t partitionAtLoad_ = 0;
    bool readWrite_ = false;
};

class FreeSpaceImpl : public DiskSpaceImpl, public virtual FreeSpace {
public:
    using DiskSpaceImpl::DiskSpaceImpl;
    int GetItemKind() override { return ItemFreeSpace; }
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int) override { return IconFreeSpace; }
    int GetKindColor() override { return ColorFree; }
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

protected:
    ~FreeSpaceImpl() override = default;
};

class TableImpl : public DiskSpaceImpl, public virtual Table {
public:
    using DiskSpaceImpl::DiskSpaceImpl;
    int GetItemKind() override { return ItemTable; }
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int) override { return IconTable; }
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

protected:
    ~TableImpl() override = default;
};

class MBRImpl : public DiskSpaceImpl, public virtual MBR {
public:
    using DiskSpaceImpl::DiskSpaceImpl;
    int GetItemKind() override { return ItemMbr; }
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

protected:
    ~MBRImpl() override = default;
};

class UnknownDiskSpaceImpl : public DiskSpaceImpl, public virtual UnknownDiskSpace {
public:
    using DiskSpaceImpl::DiskSpaceImpl;
    int GetItemKind() override { return ItemUnknownSpace; }
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

protected:
    ~UnknownDiskSpaceImpl() override = default;
};

class PartitionImpl : public DiskSpaceImpl, public virtual Partition {
public:
    // The partition of the id, selected and loaded at once; the layer's selection is left as
    // it was.
    [[nodiscard]] static Ref<Holder> Create(uint32_t partitionId);

    bool Select() override;
    bool IsSelected() override;
    int GetItemKind() override;
    int Relate(Interface* other) override;
    Processor::ObjectRef<Processor::BrowserItem> Clone() override;
    int GetKindIcon(int variant) override;
    int GetKindIconState() override { return errorCode_ != 0 ? 1 : 0; }
    int GetKindColor() override;
    bool GetKindText(int textKind, Processor::String& out, int reserved) override;
    Ref<> QueryInterfaceById(InterfaceId id) override;
    Ref<> QueryInterface(InterfaceId id) override { return QueryInterfaceById(id); }

    int GetFileSystem() override { return fsCode_; }
    int GetErrorCode() override { return errorCode_; }
    uint64_t GetFreeSectors() override { return freeSectors_; }
    double GetFreeSize() override;
    uint32_t GetPartitionId() override { return partitionId_; }
    const Processor::String& GetLabel() override { return label_; }
    const Processor::String& GetPath() override { return path_; }
    char GetLetter() override { return letter_; }
    uint16_t GetLetter95() override { return letter95New_; }
    uint16_t GetLetter9x() override { return letter9xNew_; }
    uint32_t GetNumber() override { return number_; }
    uint32_t GetIndexedNumber() override { return indexedNumber_; }
    uint8_t GetType() override { return type_; }
    bool CanMount() override { return canMount_; }
    bool CanSetLetter() override { return canSetLetter_; }
    bool IsActive() override { return active_; }
    bool WillFormat() override { return willFormat_; }
    bool IsFreeKnown() override { return freeKnown_; }
    bool IsHidden() override { return hidden_; }
    bool IsPrimary() override { return role_ == kRolePrimary; }
    bool HasUsableFileSystem() override;
    bool IsSheltra() override { return type_ == kSheltraType; }
    bool IsVolume() override { return role_ == kRoleVolume; }
    bool IsUnusableFs() override { return unusableFs_; }
    bool CanBrowseFiles() override;
    bool Lock() override;

    [[nodiscard]] int32_t GetRole() const { return role_; }
    [[nodiscard]] const Processor::String& GetNtName(bool old) const {
        return old ? ntOld_ : ntNew_;
    }
    [[nodiscard]] const Processor::String& GetLinuxName(bool old) const {
        return old ? linuxOld_ : linuxNew_;
    }
    [[nodiscard]] uint16_t GetOldLetter95() const { return letter95Old_; }
    [[nodiscard]] uint16_t GetOldLetter9x() const { return letter9xOld_; }
    [[nodiscard]] uint64_t GetUsefulSize() const { return usefulSize_; }
    [[nodiscard]] const Processor::String& GetVolumeSystemName() const { return volumeSysName_; }
    [[nodiscard]] bool HadNoPartitionAtLoad() const { return noPartitionAtLoad_; }

    static constexpr uint8_t kSheltraType = 0xBC;

protected:
    PartitionImpl(uint32_t computerId, uint32_t diskId, uint64_t start, uint32_t partitionId)
        : DiskSpaceImpl(computerId, diskId, start), partitionId_(partitionId) {}
    ~PartitionImpl() override = default;
    void Load() override;
    // The text of the label column (TextLabel).
    void LabelText(Processor::String& out, int reserved);

    uint32_t partitionId_;
    int32_t role_ = kRoleLogical;
    uint8_t type_ = 0;
    Processor::String label_;
    uint32_t number_ = 0;
    uint32_t indexedNumber_ = 0;
    int32_t fsCode_ = 0;
    // The file system's name when the code's would hide what it is (empty otherwise).
    Processor::String fsName_;
    char letter_ = 0;
    uint64_t freeSectors_ = 0;
    bool canMount_ = false;
    bool active_ = false;
    bool hidden_ = false;
    bool freeKnown_ = false;
    bool noPartitionAtLoad_ = false;
    bool unusableFs_ = false;
    int32_t errorCode_ = 0;
    Processor::String path_;
    Processor::String volumeSysName_;
    Processor::String ntNew_;
    Processor::String ntOld_;
    Processor::String linuxNew_;
    Processor::String linuxOld_;
    uint16_t letter95New_ = 0;
    uint16_t letter95Old_ = 0;
    uint16_t letter9xNew_ = 0;
    uint16_t letter9xOld_ = 0;
    uint64_t usefulSize_ = 0;
    bool willFormat_ = false;
    bool canSetLetter_ = false;
};

// Factories; each answers a counted holder, or null when there is nothing to stand for.
// The holder of the computer (0: the current one); an archive holder for an archive computer.
[[nodiscard]] Ref<Holder> MakeComputerHolder(uint32_t computerId);
// 0 for either: the current computer, the current archive point.
[[nodiscard]] Ref<Holder> MakeArchiveHolder(uint32_t computerId, int32_t archivePoint);
// The disk of the current computer.
[[nodiscard]] Ref<Holder> MakeDiskHolder(uint32_t diskId);
// The layer's current space.
[[nodiscard]] Ref<Holder> MakeSpaceHolder();
// The layer's current space, else its current disk, else its current computer.
[[nodiscard]] Ref<Holder> MakeSelectionHolder();
// The node of the layer's textual id.
[[nodiscard]] Ref<Holder> FindHolderByStringId(const Processor::String& text);
// The first partition, in the layer's sort order, whose volume label is the text.
[[nodiscard]] Ref<Holder> FindPartitionByLabel(const Processor::String& text);
// The first space whose value of the id is `value`; leaves that space selected.
[[nodiscard]] Ref<Holder> FindSpaceByValue(uint32_t id, uint64_t value);
// The partition with the drive letter (either case).
[[nodiscard]] Ref<Holder> FindPartitionByLetter(char16_t letter);

}  // namespace DaProcessor
