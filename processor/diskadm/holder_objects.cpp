/*
 * Implements the nodes of the holder tree over the disk layer, whose da_get_value answers for
 * whatever computer, disk or space is selected at the moment. A node is built from the few ids
 * that can select it again; its other values are read once, by EnsureLoaded, which selects the
 * node and runs the Load chain from base to derived class. Queries for the tree's interfaces load
 * the node first, so plain getters can return fields directly. The factories at the end turn the
 * current selection, or a search that moves it, into the matching node class.
 */
#include "processor/diskadm/holder_objects.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/ext_volume_names.h"
#include "processor/diskadm/parameter_controls.h"
#include "processor/diskadm/partition_names.h"
#include "processor/diskadm/volume_helpers.h"
#include "processor/nls/size_format.h"

namespace DaProcessor {

namespace {

namespace Ids = DaProcessor::InterfaceIds;
namespace PIds = Processor::InterfaceIds;

// The values of the numbering (170) and lettering (167) schemes the names are read under.
constexpr uint64_t kNumberingNt = 2;
constexpr uint64_t kNumberingLinux = 0;
constexpr uint64_t kLettering95 = 2;
constexpr uint64_t kLetteringOsr2 = 3;
// is_volume: the volume is taken through the operating system's own lock.
constexpr uint64_t kVolumeOsLocked = 2;

// Keeps the low 32 bits, which suits ids and small counts. Sector numbers must be read with
// da_get_value itself: a start at 2^32 would come back from here as 0.
uint32_t Get32(uint32_t id) {
    return static_cast<uint32_t>(da_get_value(id));
}

// An 8-bit UTF-8 text the layer owns; null gives an empty text.
Processor::String Utf8Text(uint64_t address) {
    const auto* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    if (text == nullptr)
        return Processor::String();
    // The length comes from strlen, so the layer's text must end in a zero byte. The String is a
    // copy in UTF-16 and does not depend on the layer's buffer afterwards.
    return Processor::String(icu::UnicodeString::fromUTF8(
        icu::StringPiece(text, static_cast<int32_t>(std::strlen(text)))));
}

// A 16-bit text the layer owns; null gives an empty text.
Processor::String Utf16Text(uint64_t address) {
    const auto* text = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(address));
    if (text == nullptr)
        return Processor::String();
    return Processor::String(text);
}

// Lets 'A' to 'Z' through and turns everything else, lower case included, into 0, the value for no
// letter. The result therefore also fits in a char.
char16_t LetterOrNone(uint64_t value) {
    return value >= 'A' && value <= 'Z' ? static_cast<char16_t>(value) : 0;
}

// The walk over the selected disk's spaces with next_disk (17), from the first. The layer answers
// no space after the last one; should the selection be lost on the way (17 with none selected
// starts at the first space), the walk also ends when it comes back to the space it began with.
class SpaceWalk {
public:
    // Makes the next space current; false at the end.
    bool Next() {
        // The position of the walk is the layer's own space selection, not a member, so a loop
        // body must not select another space. With spaces 5, 6 and 7 the cursor reads 5, 6, 7 and
        // then 0, which ends the walk; if it came round to 5 again, the comparison with first_
        // would end it.
        da_set_value(da::DAC_NEXT_PARTITION, 0);
        const uint64_t current = da_get_value(da::DAV_PART_CURSOR);
        if (current == 0 || current == first_)
            return false;
        if (first_ == 0)
            first_ = current;
        return true;
    }

private:
    // 0 stands for "no step taken yet"; it cannot be mistaken for a space, since a cursor of 0
    // means that none is current.
    uint64_t first_ = 0;
};

// Steps through the spaces of the selected disk (the first when none is current) until the one
// that starts at `start`; false when none does.
bool SelectSpaceAt(uint32_t diskId, uint64_t start) {
    // The disk is selected before the cursor is cleared, so that the first step of the walk lands
    // on the first space of this disk.
    da_set_value(da::DAC_SELECT_DISK, diskId);
    da_set_value(da::DAC_OPT_166, diskId);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    SpaceWalk walk;
    while (walk.Next()) {
        // Returns with the matching space still current, which is what Select promises and what
        // Load reads from. Without a match the selection stays wherever the walk ended.
        if (da_get_value(da::DAV_PART_START) == start)
            return true;
    }
    return false;
}

// Asks an object for interface T and gives an empty reference when it is null or does not
// implement T. The Relate methods lean on this: a null or foreign object simply compares as
// unrelated.
template <class T>
Ref<T> Ask(Processor::Interface* other) {
    if (other == nullptr)
        return Ref<T>();
    return Ref<T>::From(other->QueryInterface(T::kInterfaceId));
}

}  // namespace

// ---- HolderImpl ----

Ref<> HolderImpl::QueryInterface(InterfaceId id) {
    // Hands over to a virtual method, so the search starts at the most derived class and climbs
    // from there. For a FreeSpaceImpl asked for kHolder the path is FreeSpaceImpl, DiskSpaceImpl,
    // HolderImpl.
    return QueryInterfaceById(id);
}

Ref<> HolderImpl::QueryInterfaceById(InterfaceId id) {
    // The values are loaded before a reference leaves, because many getters behind these
    // interfaces return fields without checking. The cast in each case picks the right base part
    // of this object, so the cases cannot share one return.
    switch (id) {
        case PIds::kIconInterface:
            EnsureLoaded();
            return Ref<Processor::IconInterface>(this);
        case Ids::kHolder:
            EnsureLoaded();
            return Ref<Holder>(this);
        case PIds::kColorInterface:
            EnsureLoaded();
            return Ref<Processor::ColorInterface>(this);
        case PIds::kTextInterface:
            EnsureLoaded();
            return Ref<Processor::TextInterface>(this);
        default:
            // The browser-item and compare chain, which needs no loaded values.
            return BrowserItem::QueryInterface(id);
    }
}

// Reads the node's values on first use and keeps them; a change in the layer after that is not
// seen by this object.
void HolderImpl::EnsureLoaded() {
    if (IsLoaded())
        return;
    // The guard has to exist before Select, which moves the layer's one global selection.
    DaSelectionGuard guard;
    // A node that vanished loads what the layer answers then: zeros and empty texts.
    (void)static_cast<Holder*>(this)->Select();
    // Virtual: runs the Load of the node's own class, which calls its base's Load first. All of
    // them read from the selection made just above.
    Load();
    // Set after Load has returned. A Load that called a getter which itself ensures loading, such
    // as GetItemKind, would find the flag still clear and come back here without end.
    flags_ |= kLoaded;
}

// Must run while the node itself is selected. DiskImpl calls it before walking the spaces, since
// the path read here follows the selection.
void HolderImpl::Load() {
    namingMode_ = static_cast<int32_t>(da_get_value(da::DAV_COMPUTER_VALUE_136));
    stringId_ = Utf16Text(da_get_value(da::DAV_SELECTION_PATH));
}

// When the node has no id, `out` is left as it was.
bool HolderImpl::GetStringId(Processor::String& out) {
    EnsureLoaded();
    if (stringId_.isEmpty())
        return false;
    out = stringId_;
    return true;
}

bool HolderImpl::IsOfKind(const std::set<int>& kinds) {
    return kinds.contains(GetItemKind());
}

bool HolderImpl::UsesLinuxNames() {
    EnsureLoaded();
    return namingMode_ == 3;
}

bool HolderImpl::IsNamingMode1() {
    EnsureLoaded();
    return namingMode_ == 1;
}

bool HolderImpl::IsNamingMode2() {
    EnsureLoaded();
    return namingMode_ == 2;
}

// The public text, icon and color operations forward to GetKind methods, which are the ones a node
// class overrides.
bool HolderImpl::GetText(int textKind, Processor::String& out, int reserved) {
    return GetKindText(textKind, out, reserved);
}

int HolderImpl::GetIcon(int variant) {
    return GetKindIcon(variant);
}

int HolderImpl::GetIconState() {
    return GetKindIconState();
}

int HolderImpl::GetColor() {
    return GetKindColor();
}

// The default for kinds without texts: reports failure and leaves the output alone.
bool HolderImpl::GetKindText(int, Processor::String&, int) {
    return false;
}

// ---- ComputerImpl, ArchiveImpl ----

Ref<> ComputerImpl::QueryInterfaceById(InterfaceId id) {
    if (id == Ids::kComputer) {
        EnsureLoaded();
        return Ref<Computer>(this);
    }
    return HolderImpl::QueryInterfaceById(id);
}

bool ComputerImpl::Select() {
    da_set_value(da::DAC_SELECT_COMPUTER, computerId_);
    // Disk and space are cleared so that the computer is the deepest thing selected.
    // MakeSelectionHolder tests space, then disk, then computer, and a leftover disk would make it
    // build a disk node instead.
    da_set_value(da::DAC_SELECT_DISK, 0);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    return true;
}

bool ComputerImpl::IsSelected() {
    // Compares the computer id alone, so the answer is also true while one of this computer's
    // disks or spaces is current.
    return Get32(da::DAV_COMPUTER_ID) == computerId_;
}

int ComputerImpl::Relate(Interface* other) {
    Ref<Computer> computer = Ask<Computer>(other);
    return computer && computer->GetComputerId() == computerId_ ? kSame : kUnrelated;
}

Processor::ObjectRef<Processor::BrowserItem> ComputerImpl::Clone() {
    // Passes on the identity, not the loaded values. The other Clone methods do the same, each
    // with the ids its class needs.
    return Processor::ObjectRef<Processor::BrowserItem>(new ComputerImpl(computerId_));
}

Ref<> ArchiveImpl::QueryInterfaceById(InterfaceId id) {
    if (id == Ids::kArchive) {
        EnsureLoaded();
        return Ref<Archive>(this);
    }
    return ComputerImpl::QueryInterfaceById(id);
}

bool ArchiveImpl::Select() {
    da_set_value(da::DAC_SELECT_COMPUTER, computerId_);
    // The point in time is chosen after the computer and before the disk is cleared;
    // DiskImpl::Select keeps the same order.
    da_set_value(da::DAC_SELECT_ARCHIVE_DISK, static_cast<uint32_t>(archivePoint_));
    da_set_value(da::DAC_SELECT_DISK, 0);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    return true;
}

int ArchiveImpl::Relate(Interface* other) {
    // A plain computer does not answer kArchive, so it compares as unrelated even with the same
    // computer id. Two points in time of one archive are different nodes too.
    Ref<Archive> archive = Ask<Archive>(other);
    return archive && archive->GetComputerId() == computerId_ &&
                   archive->GetArchivePoint() == archivePoint_
               ? kSame
               : kUnrelated;
}

Processor::ObjectRef<Processor::BrowserItem> ArchiveImpl::Clone() {
    return Processor::ObjectRef<Processor::BrowserItem>(
        new ArchiveImpl(computerId_, archivePoint_));
}

// ---- DiskImpl ----

Ref<> DiskImpl::QueryInterfaceById(InterfaceId id) {
    if (id == Ids::kDisk) {
        EnsureLoaded();
        return Ref<Disk>(this);
    }
    return HolderImpl::QueryInterfaceById(id);
}

bool DiskImpl::Select() {
    da_set_value(da::DAC_SELECT_COMPUTER, computerId_);
    // -1 marks a disk that is not read from an archive, as CurrentArchivePoint reports it; no
    // archive point is selected for it.
    if (archivePoint_ != -1)
        da_set_value(da::DAC_SELECT_ARCHIVE_DISK, static_cast<uint32_t>(archivePoint_));
    da_set_value(da::DAC_SELECT_DISK, diskId_);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    return true;
}

bool DiskImpl::IsSelected() {
    // Computer and disk must both match, and for an archive disk the point in time as well,
    // because the same ids can be shown at several points.
    return Get32(da::DAV_COMPUTER_ID) == computerId_ && Get32(da::DAV_DISK_ID) == diskId_ &&
           (archivePoint_ == -1 ||
            static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX)) == archivePoint_);
}

int DiskImpl::GetItemKind() {
    EnsureLoaded();
    // Depends on the layout class worked out in Load, hence the EnsureLoaded above.
    switch (layoutClass_) {
        case kLayoutVolumeDisk:
            return ItemVolumeDisk;
        case kLayoutDynamic:
            return ItemDynamicDisk;
        case kLayoutSpecial:
            return ItemUnsupportedDisk;
        case kLayoutGpt:
            return ItemGptDisk;
        default:
            return ItemBasicDisk;
    }
}

int DiskImpl::GetKindIcon(int) {
    EnsureLoaded();
    return layoutClass_ == kLayoutVolumeDisk ? IconVolumeDisk : IconDisk;
}

int DiskImpl::Relate(Interface* other) {
    // Disk and DiskSpace are separate branches below Holder, so both are tried. Another disk with
    // this id is the same node, a space carrying this disk id lies inside it, and anything else, a
    // computer for example, is unrelated.
    if (Ref<Disk> disk = Ask<Disk>(other))
        return disk->GetDiskId() == diskId_ ? kSame : kUnrelated;
    if (Ref<DiskSpace> space = Ask<DiskSpace>(other))
        return space->GetDiskId() == diskId_ ? kInside : kUnrelated;
    return kUnrelated;
}

Processor::ObjectRef<Processor::BrowserItem> DiskImpl::Clone() {
    return Processor::ObjectRef<Processor::BrowserItem>(
        new DiskImpl(computerId_, diskId_, archivePoint_));
}

void DiskImpl::Load() {
    HolderImpl::Load();
    // The volume collection is recognized first and its layout byte is not looked at.
    if (da_get_value(da::DAV_DISK_IS_VIRTUAL) != 0) {
        layoutClass_ = kLayoutVolumeDisk;
    } else {
        // The low byte alone decides: 0x42 gives dynamic and 0xEE gives GPT, while a value such as
        // 0x54 falls to the default and becomes the special class.
        switch (da_get_value(da::DAV_DISK_SCHEME_CODE) & 0xFF) {
            case 0:
                layoutClass_ = kLayoutSupported;
                break;
            case 0x42:
                layoutClass_ = kLayoutDynamic;
                break;
            case 0xEE:
                layoutClass_ = kLayoutGpt;
                break;
            default:
                layoutClass_ = kLayoutSpecial;
                break;
        }
    }
    number_ = Get32(da::DAV_DISK_CHAIN_LENGTH);

    // The letters of the disk's partitions, in alphabetical order whatever the partition order.
    std::vector<char16_t> letters;
    // The same preparation as in SelectSpaceAt: with the cursor cleared, the walk starts at the
    // disk's first space.
    da_set_value(da::DAC_OPT_166, diskId_);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    for (SpaceWalk walk; walk.Next();) {
        if (char16_t letter = LetterOrNone(da_get_value(da::DAV_PART_LETTER)))
            letters.push_back(letter);
    }
    // Partitions lettered D, C and E in disk order give the text "C:, D:, E:".
    std::sort(letters.begin(), letters.end());
    letters_ = Processor::String();
    for (size_t i = 0; i < letters.size(); ++i) {
        if (i > 0)
            letters_.append(u", ");
        letters_.append(letters[i]);
        letters_.append(u':');
    }
    // The walk moved the selection to the last space; the remaining values are the disk's.
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);

    sectorSize_ = Get32(da::DAV_DISK_SECTOR_SIZE);
    // The last sector's number is a 64-bit word; the count never wraps at 2^32.
    sectorCount_ = da_get_value(da::DAV_DISK_LAST_SECTOR) + 1;
    interfaceType_ = Get32(da::DAV_DISK_BUS_KIND);
    // With interface type 0 there is no address to read, and host, bus and target keep the values
    // they had.
    if (interfaceType_ != 0) {
        host_ = Get32(da::DAV_DISK_ADDRESS_MAJOR);
        bus_ = Get32(da::DAV_DISK_ADDRESS_MINOR);
        target_ = Get32(da::DAV_DISK_ADDRESS_UNIT);
    }
    // Archive flag and names still belong to this disk, because the cursor was cleared after the
    // walk.
    archiveDisk_ = da_get_value(da::DAV_COMPUTER_IS_ARCHIVE) != 0;
    systemName_ = Utf8Text(da_get_value(da::DAV_DISK_NAME_TEXT));
    model_ = Utf8Text(da_get_value(da::DAV_DISK_DISPLAY_NAME));
}

double DiskImpl::GetSize() {
    // Both factors are converted before multiplying. As 64-bit integers 2^55 sectors of 512 bytes
    // would wrap to 0; a double keeps the magnitude and is exact for sizes up to 2^53 bytes.
    return static_cast<double>(sectorCount_) * static_cast<double>(sectorSize_);
}

int DiskImpl::GetSizeUnit() {
    // Create hands over ownership, so the unique_ptr frees the format on return.
    const std::unique_ptr<Processor::SizeFormat> format(Processor::SizeFormat::Create());
    return format->ChooseUnit(GetSize(), 0);
}

bool DiskImpl::LockDisk() {
    // The command acts on the selected disk, so the disk is selected first. No guard is used: the
    // selection stays on this disk after the call, as it does in the three operations that follow.
    Select();
    return da_set_value(da::DAC_TAKE_DISK_VOLUMES, 1) != 0;
}

bool DiskImpl::LockPartitionStructure() {
    Select();
    return da_set_value(da::DAC_TAKE_DISK_TABLE_VOLUME, 1) != 0;
}

bool DiskImpl::SelectPartitionAt(uint64_t sector) {
    Select();
    // On success the partition found stays current, which is the purpose of the call. The sector
    // is passed at its full 64 bits.
    return da_set_value(da::DAC_SELECT_PARTITION_BY_INDEX, sector) != 0;
}

bool DiskImpl::UnlockPartitionStructure() {
    Select();
    // The counterpart of LockPartitionStructure: the same command with 0 in place of 1.
    return da_set_value(da::DAC_TAKE_DISK_TABLE_VOLUME, 0) != 0;
}

// ---- DiskSpaceImpl and the plain kinds of space ----

Ref<> DiskSpaceImpl::QueryInterfaceById(InterfaceId id) {
    if (id == Ids::kDiskSpace) {
        EnsureLoaded();
        return Ref<DiskSpace>(this);
    }
    return HolderImpl::QueryInterfaceById(id);
}

bool DiskSpaceImpl::Select() {
    // A space has no id of its own here; disk id and start sector identify it. The search
    // therefore fails once no space of the disk starts at that sector.
    return SelectSpaceAt(diskId_, start_);
}

bool DiskSpaceImpl::IsSelected() {
    return Get32(da::DAV_PART_DISK_ID) == diskId_ && da_get_value(da::DAV_PART_START) == start_;
}

bool DiskSpaceImpl::SameSpace(const Ref<DiskSpace>& other) {
    // The empty reference is ruled out first, since the calls after it need an object. Length
    // counts as well: a space still starting at 2048 but cut from 1000 to 800 sectors is no longer
    // the same.
    return other && other->GetStart() == start_ && other->GetDiskId() == diskId_ &&
           other->GetLength() == GetLength();
}

int DiskSpaceImpl::Relate(Interface* other) {
    // Needed for the length, which SameSpace takes from the loaded value; disk id and start are
    // known from construction.
    EnsureLoaded();
    return SameSpace(Ask<DiskSpace>(other)) ? kSame : kUnrelated;
}

Processor::ObjectRef<Processor::BrowserItem> DiskSpaceImpl::Clone() {
    return Processor::ObjectRef<Processor::BrowserItem>(
        new DiskSpaceImpl(computerId_, diskId_, start_));
}

void DiskSpaceImpl::Load() {
    HolderImpl::Load();
    length_ = da_get_value(da::DAV_PART_SIZE);
    sectorSize_ = Get32(da::DAV_DISK_SECTOR_SIZE);
    layoutType_ = static_cast<int32_t>(da_get_value(da::DAV_DISK_SCHEME_CODE) & 0xFF);
    // 0 when no space was current during loading; PartitionImpl::Load turns that into a flag of
    // its own.
    partitionAtLoad_ = da_get_value(da::DAV_PART_CURSOR);
    readWrite_ = da_get_value(da::DAV_DISK_MODIFIABLE) != 0;
}

double DiskSpaceImpl::GetSize() {
    return static_cast<double>(length_) * static_cast<double>(sectorSize_);
}

int FreeSpaceImpl::Relate(Interface* other) {
    // Only another free space can be the same free space.
    if (!Ask<FreeSpace>(other))
        return kUnrelated;
    return DiskSpaceImpl::Relate(other);
}

// Generates the two methods that must name the concrete class. Clone in particular cannot be
// inherited: the version of DiskSpaceImpl would return a plain space that no longer answers its
// kind. The Kind argument serves both as the interface type and, pasted after k, as its id, so
// FreeSpace yields Ids::kFreeSpace.
#define DEFINE_SPACE_KIND(Impl, Kind)                            \
    Ref<> Impl::QueryInterfaceById(InterfaceId id) {             \
        if (id == Ids::k##Kind) {                                \
            EnsureLoaded();                                      \
            return Ref<Kind>(this);                              \
        }                                                        \
        return DiskSpaceImpl::QueryInterfaceById(id);            \
    }                                                            \
    Processor::ObjectRef<Processor::BrowserItem> Impl::Clone() { \
        return Processor::ObjectRef<Processor::BrowserItem>(     \
            new Impl(computerId_, diskId_, start_));             \
    }

DEFINE_SPACE_KIND(FreeSpaceImpl, FreeSpace)
DEFINE_SPACE_KIND(TableImpl, Table)
DEFINE_SPACE_KIND(MBRImpl, MBR)
DEFINE_SPACE_KIND(UnknownDiskSpaceImpl, UnknownDiskSpace)

#undef DEFINE_SPACE_KIND

// ---- PartitionImpl ----

Ref<Holder> PartitionImpl::Create(uint32_t partitionId) {
    // Declared outside the block, so that the object outlives the guard and is handed out after
    // the guard's scope has ended.
    Processor::ObjectRef<PartitionImpl> made;
    {
        DaSelectionGuard guard;
        // With the partition selected by id, its computer, disk and start can be read from the
        // layer, so a caller needs to know the id alone.
        da_set_value(da::DAC_SELECT_PARTITION, partitionId);
        made = Processor::ObjectRef<PartitionImpl>(
            new PartitionImpl(Get32(da::DAV_COMPUTER_ID), Get32(da::DAV_DISK_ID),
                              da_get_value(da::DAV_PART_START), partitionId));
        made->Load();
        // Load was called directly, as the partition is already selected; the flag has to be set
        // by hand or the first getter would load everything again.
        made->flags_ |= kLoaded;
    }
    // The new reference takes its own count while made still holds the object, so the object
    // survives when made goes out of scope.
    return Ref<Holder>(made.Get());
}

Ref<> PartitionImpl::QueryInterfaceById(InterfaceId id) {
    if (id == Ids::kPartition) {
        EnsureLoaded();
        return Ref<Partition>(this);
    }
    return DiskSpaceImpl::QueryInterfaceById(id);
}

bool PartitionImpl::Select() {
    // Selects by id rather than by start sector as the base class does. That matters because Load
    // may replace start_ with a position that an open edit has not yet put into effect.
    da_set_value(da::DAC_SELECT_PARTITION, partitionId_);
    return true;
}

bool PartitionImpl::IsSelected() {
    return Get32(da::DAV_PART_ID) == partitionId_;
}

int PartitionImpl::GetItemKind() {
    EnsureLoaded();
    if (role_ == kRoleVolume)
        return ItemVolume;
    return role_ == kRolePrimary ? ItemPrimary : ItemLogical;
}

int PartitionImpl::GetKindIcon(int variant) {
    EnsureLoaded();
    // The marker variant reports the error state and ignores kind and role. Among the other
    // variants the 0xBC type wins over the role, and for a primary partition hidden wins over
    // active. Volumes take the same icons as logical partitions.
    if (variant == kIconVariantMarker)
        return errorCode_ != 0 ? IconError : IconGeneric;
    if (type_ == kSheltraType)
        return IconSheltra;
    if (role_ == kRolePrimary) {
        if (hidden_)
            return IconHiddenPrimary;
        return active_ ? IconActivePrimary : IconPrimary;
    }
    return hidden_ ? IconHiddenLogical : IconLogical;
}

int PartitionImpl::GetKindColor() {
    EnsureLoaded();
    if (role_ == kRoleVolume)
        return ColorVolume;
    return role_ == kRolePrimary ? ColorPrimary : ColorLogical;
}

int PartitionImpl::Relate(Interface* other) {
    // Asking for Partition also makes a node of this file load itself, so its getters are ready
    // for the comparison below.
    Ref<Partition> p = Ask<Partition>(other);
    if (!p)
        return kUnrelated;
    EnsureLoaded();
    // Compares what a view can show, not just the identity. Two nodes with partition id 7 but 1000
    // and 900 free sectors are unrelated, so a changed partition is noticed. Letters are compared
    // as they will be with the pending operations. A field added to the class and shown in a view
    // belongs in this list too.
    const bool same = p->GetPartitionId() == partitionId_ && p->GetFreeSectors() == freeSectors_ &&
                      p->GetFreeSize() == GetFreeSize() && p->GetFileSystem() == fsCode_ &&
                      p->GetErrorCode() == errorCode_ && p->GetLabel() == label_ &&
                      p->GetPath() == path_ && p->GetLetter() == letter_ &&
                      p->GetLetter95() == letter95New_ && p->GetLetter9x() == letter9xNew_ &&
                      p->GetNumber() == number_ && p->GetIndexedNumber() == indexedNumber_ &&
                      p->GetType() == type_ && p->CanMount() == canMount_ &&
                      p->CanSetLetter() == canSetLetter_ && p->IsActive() == active_ &&
                      p->WillFormat() == willFormat_ && p->IsFreeKnown() == freeKnown_ &&
                      p->IsHidden() == hidden_ && p->IsPrimary() == IsPrimary() &&
                      p->HasUsableFileSystem() == HasUsableFileSystem() &&
                      p->IsSheltra() == IsSheltra() && p->IsVolume() == IsVolume() &&
                      p->IsUnusableFs() == unusableFs_;
    return same ? kSame : kUnrelated;
}

Processor::ObjectRef<Processor::BrowserItem> PartitionImpl::Clone() {
    return Processor::ObjectRef<Processor::BrowserItem>(
        new PartitionImpl(computerId_, diskId_, start_, partitionId_));
}

void PartitionImpl::Load() {
    DiskSpaceImpl::Load();
    // On the volume collection the role is volume whatever the primary flag says.
    if (da_get_value(da::DAV_DISK_IS_VIRTUAL) != 0)
        role_ = kRoleVolume;
    else
        role_ = da_get_value(da::DAV_PART_IS_PRIMARY) != 0 ? kRolePrimary : kRoleLogical;
    number_ = Get32(da::DAV_PART_NUMBER);
    indexedNumber_ = Get32(da::DAV_PART_SCHEME_NUMBER);
    type_ = static_cast<uint8_t>(da_get_value(da::DAV_PART_TYPE_FOR_OPERATION));
    fsCode_ = static_cast<int32_t>(da_get_value(da::DAV_PP_FS_TYPE));
    fsName_ = SelectedFileSystemName(static_cast<uint32_t>(fsCode_));
    // The name is kept just when it says more than the general name for the code; an empty fsName_
    // means that the general one applies.
    if (fsName_ == FileSystemName(static_cast<uint32_t>(fsCode_), 16))
        fsName_ = Processor::String();
    letter_ = static_cast<char>(LetterOrNone(da_get_value(da::DAV_PART_LETTER)));
    freeSectors_ = da_get_value(da::DAV_PP_FREE_SECTORS);
    canMount_ = da_get_value(da::DAV_PP_FS_CAPABLE) != 0;
    active_ = da_get_value(da::DAV_PART_ACTIVE) != 0;
    hidden_ = da_get_value(da::DAV_PART_HIDE_CODE) != 0;
    freeKnown_ = da_get_value(da::DAV_PP_ANALYSED) != 0;
    noPartitionAtLoad_ = partitionAtLoad_ == 0;
    unusableFs_ = da_get_value(da::DAV_PART_FS_BYTE_D) != 0;
    char16_t label[128];
    // A negative length from a failed read is clamped to 0 and gives an empty label; a length
    // above 127 is cut, so the String never takes more than was asked for.
    const int32_t labelLength =
        ReadVolumeLabel(label, 127, nullptr, static_cast<uint32_t>(fsCode_));
    label_ = Processor::String(label, std::clamp<int32_t>(labelLength, 0, 127));
    errorCode_ = static_cast<int32_t>(da_get_value(da::DAV_PP_ERROR_CODE));
    // Joins two 32-bit halves: 1 in value 314 and 0x10 in value 315 give 0x100000010. The mask
    // keeps higher bits of the low word out of the upper half.
    usefulSize_ = (da_get_value(da::DAV_PP_PARAM_314) << 32) |
                  (da_get_value(da::DAV_PP_PARAM_315) & 0xFFFFFFFFu);
    willFormat_ = da_get_value(da::DAV_PART_NO_FS_OBJECT) != 0;
    canSetLetter_ = da_get_value(da::DAV_COMPUTER_FLAG_13) != 0;
    // Has to come after DiskSpaceImpl::Load, whose length this replaces along with the start given
    // at construction.
    if (da_get_value(da::DAV_LIMIT_195) != 0) {
        // An edit with valid limits is open: the partition shows where the edit puts it.
        start_ = da_get_value(da::DAV_LIMIT_FREE_AFTER_MIN);
        length_ = da_get_value(da::DAV_LIMIT_FREE_AFTER_MAX);
    }
    // The layer's path of the partition (its object path on the computer); copied at once, as
    // the layer's path buffer is reused by the next path it hands out.
    path_ = Utf16Text(da_get_value(da::DAV_PART_PATH));
    volumeSysName_ = Utf8Text(da_get_value(da::DAV_PART_LABEL_TEXT));

    // The names and letters before (original) and with the pending operations.
    for (const bool old : {true, false}) {
        // The original state is read first and the pending one second, so the loop leaves the
        // layer's view at 0, the pending state.
        da_set_value(da::DAC_HOLDER_COPY_VIEW, old ? 1 : 0);
        // The two references pick the set of fields for this pass. Both are emptied first, as the
        // results of the name calls are ignored.
        Processor::String& nt = old ? ntOld_ : ntNew_;
        Processor::String& linux = old ? linuxOld_ : linuxNew_;
        nt = Processor::String();
        linux = Processor::String();
        // A name is formed under the numbering scheme in force, so each scheme must be set right
        // before the name that needs it; swapping these lines would mix up the two styles.
        da_set_value(da::DAC_SET_OPTION_INDEX_2, kNumberingNt);
        // False only for an unknown style; this one is known
        (void)GetPartitionDeviceName(nt, kNameNt, 0);
        da_set_value(da::DAC_SET_OPTION_INDEX_2, kNumberingLinux);
        // False only for an unknown style; this one is known
        (void)GetPartitionDeviceName(linux, kNameLinux, 0);
        // The same letter property answers differently under each lettering scheme. letter_ was
        // read before this loop, under the scheme in force on entry, and must stay ahead of it.
        da_set_value(da::DAC_SET_OPTION_INDEX, kLettering95);
        (old ? letter95Old_ : letter95New_) = LetterOrNone(da_get_value(da::DAV_PART_LETTER));
        da_set_value(da::DAC_SET_OPTION_INDEX, kLetteringOsr2);
        (old ? letter9xOld_ : letter9xNew_) = LetterOrNone(da_get_value(da::DAV_PART_LETTER));
    }
}

double PartitionImpl::GetFreeSize() {
    return static_cast<double>(freeSectors_) * static_cast<double>(sectorSize_);
}

bool PartitionImpl::HasUsableFileSystem() {
    // No file system, swap (11) or a recorded error rules the partition out.
    if (fsCode_ == 0 || fsCode_ == 11 || errorCode_ != 0)
        return false;
    // A FAT file system must also agree with the partition's type byte; other file systems are
    // accepted without that test.
    if (da_is_fat_fs(static_cast<uint32_t>(fsCode_)) &&
        !da_fs_matches_partition_type(static_cast<uint32_t>(fsCode_), type_))
        return false;
    return true;
}

bool PartitionImpl::CanBrowseFiles() {
    // The volume values below belong to the current selection, and this method does not select the
    // partition itself: a caller has to do so first, or gets false.
    if (!IsSelected())
        return false;
    // Kind 0 means that there is no volume state to check, and the answer rests on the file system
    // alone.
    if (const uint64_t volume = da_get_value(da::DAV_PART_VOLUME_KIND); volume != 0) {
        // A volume held through the system's lock is judged by one value, any other kind by its
        // flags, which must all be clear.
        const bool ready = volume == kVolumeOsLocked
                               ? da_get_value(da::DAV_PART_VOLUME_OPEN_FREE) != 0
                               : da_get_value(da::DAV_PART_VOLUME_FLAGS) == 0;
        if (!ready) {
            // Ask the layer to take the volume in and out of operation mode, then look again.
            da_set_value(da::DAC_SAVE, da::DAV_PART_ID);
            da_set_value(da::DAC_RECORD_VIEW, 1);
            da_set_value(da::DAC_RECORD_VIEW, 0);
            da_set_value(da::DAC_RESTORE, 0);
            // The second look reads a different value from the two tested before, and the same one
            // for both kinds of volume.
            if (da_get_value(da::DAV_PART_VOLUME_FREE) == 0)
                return false;
        }
    }
    // By the layer's codes this takes two of the Linux file systems, NTFS, FAT16 and FAT32, and
    // leaves out HPFS (8) and swap (11). The 0xBC partition stays closed whatever its file system
    // is.
    return (fsCode_ == 4 || fsCode_ == 5 || fsCode_ == 7 || fsCode_ == 9 || fsCode_ == 10) &&
           type_ != kSheltraType;
}

bool PartitionImpl::Lock() {
    // As with the disk locks, the command applies to the selection, which remains on this
    // partition.
    Select();
    return da_set_value(da::DAC_TAKE_VOLUME, 1) != 0;
}

// ---- Factories ----

Ref<Holder> MakeArchiveHolder(uint32_t computerId, int32_t archivePoint) {
    // A 0 in either argument means "take it from the current selection".
    if (computerId == 0)
        computerId = Get32(da::DAV_COMPUTER_ID);
    if (archivePoint == 0)
        archivePoint = static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX));
    return Ref<Holder>(new ArchiveImpl(computerId, archivePoint));
}

Ref<Holder> MakeComputerHolder(uint32_t computerId) {
    // The archive flag is that of the selected computer, even when another id is passed, so the
    // computer in question should be selected before the call. The 0 makes MakeArchiveHolder take
    // the current point.
    if (da_get_value(da::DAV_COMPUTER_IS_ARCHIVE) != 0)
        return MakeArchiveHolder(computerId, 0);
    if (computerId == 0)
        computerId = Get32(da::DAV_COMPUTER_ID);
    return Ref<Holder>(new ComputerImpl(computerId));
}

namespace {

// Gives -1 outside an archive, the value DiskImpl tests before it selects a point.
int32_t CurrentArchivePoint() {
    return da_get_value(da::DAV_COMPUTER_IS_ARCHIVE) != 0
               ? static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX))
               : -1;
}

}  // namespace

Ref<Holder> MakeDiskHolder(uint32_t diskId) {
    // The disk id comes from the caller, but computer and archive point come from the selection,
    // which must therefore be on the disk's computer.
    return Ref<Holder>(new DiskImpl(Get32(da::DAV_COMPUTER_ID), diskId, CurrentArchivePoint()));
}

Ref<Holder> MakeSpaceHolder() {
    // The order of the tests decides the class: volumes first, then the root table, then other
    // tables, then anything the layer does not call plain. A plain space becomes a FreeSpaceImpl
    // only on a disk with layout value 0; on a GPT disk (0xEE) it is a DiskSpaceImpl, which does
    // not answer kFreeSpace.
    if (da_get_value(da::DAV_PART_IS_VOLUME) != 0)
        return PartitionImpl::Create(Get32(da::DAV_PART_ID));
    const uint32_t computer = Get32(da::DAV_COMPUTER_ID);
    const uint32_t disk = Get32(da::DAV_PART_DISK_ID);
    const uint64_t begin = da_get_value(da::DAV_PART_START);
    if (da_get_value(da::DAV_PART_IS_ROOT_TABLE) != 0)
        return Ref<Holder>(new MBRImpl(computer, disk, begin));
    if (da_get_value(da::DAV_PART_IS_TABLE_2) != 0)
        return Ref<Holder>(new TableImpl(computer, disk, begin));
    if (da_get_value(da::DAV_PART_IS_PLAIN) == 0)
        return Ref<Holder>(new UnknownDiskSpaceImpl(computer, disk, begin));
    if (da_get_value(da::DAV_DISK_SCHEME_CODE) != 0)
        return Ref<Holder>(new DiskSpaceImpl(computer, disk, begin));
    return Ref<Holder>(new FreeSpaceImpl(computer, disk, begin));
}

Ref<Holder> MakeSelectionHolder() {
    // Goes from the deepest level up, since a selected space implies a disk and a computer as
    // well. With nothing selected the result is an empty reference.
    if (da_get_value(da::DAV_PART_CURSOR) != 0)
        return MakeSpaceHolder();
    if (const uint32_t disk = Get32(da::DAV_DISK_ID); disk != 0)
        return Ref<Holder>(new DiskImpl(Get32(da::DAV_COMPUTER_ID), disk, CurrentArchivePoint()));
    if (const uint32_t computer = Get32(da::DAV_COMPUTER_ID); computer != 0)
        return Ref<Holder>(new ComputerImpl(computer));
    return Ref<Holder>();
}

Ref<Holder> FindHolderByStringId(const Processor::String& text) {
    DaSelectionGuard guard;
    // Disk and space are cleared so that a path naming just a computer or a disk does not end up
    // with a deeper selection left from before.
    da_set_value(da::DAC_SELECT_DISK, 0);
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    // The layer needs a zero-terminated text, which the buffer of a String need not be. The copy
    // is a named variable so that it lives until the command has run.
    const std::u16string terminated(text.getBuffer(), static_cast<size_t>(text.length()));
    da_set_value(da::DAC_SELECT_BY_PATH, reinterpret_cast<uintptr_t>(terminated.c_str()));
    if (da_get_value(da::DAV_LAST_ERROR) != 0)
        return Ref<Holder>();
    // Built while the guard's scope is still open, because the node's ids are read from the
    // selection just found.
    return MakeSelectionHolder();
}

Ref<Holder> FindPartitionByLabel(const Processor::String& text) {
    DaSelectionGuard guard;
    // Clearing the cursor makes the search start from the first space instead of continuing after
    // the current one.
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    for (;;) {
        da_set_value(da::DAC_NEXT_PARTITION_ANY_DISK_2, 0);
        if (da_get_value(da::DAV_PART_CURSOR) == 0)
            return Ref<Holder>();
        // Spaces that are not volumes are passed over before their label is read.
        if (da_get_value(da::DAV_PART_IS_VOLUME) == 0)
            continue;
        char16_t label[128];
        // The same clamping as in PartitionImpl::Load: a negative length counts as an empty label.
        // The comparison is exact, case included, and the first match wins.
        const int32_t length = ReadVolumeLabel(label, 127);
        if (Processor::String(label, std::clamp<int32_t>(length, 0, 127)) == text)
            return MakeSelectionHolder();
    }
}

// Returns the first space whose layer value `id` equals `value`. It has no guard of its own: a hit
// leaves the found space selected and a miss leaves none, so a caller that cares about the
// selection must hold a guard, as FindPartitionByLetter does.
Ref<Holder> FindSpaceByValue(uint32_t id, uint64_t value) {
    da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    for (;;) {
        da_set_value(da::DAC_NEXT_PARTITION_ANY_DISK_2, 0);
        if (da_get_value(da::DAV_PART_CURSOR) == 0)
            return Ref<Holder>();
        if (da_get_value(id) == value)
            return MakeSelectionHolder();
    }
}

Ref<Holder> FindPartitionByLetter(char16_t letter) {
    DaSelectionGuard guard;
    // The layer's letters are upper case: 'c' becomes 0x63 - 0x61 + 0x41 = 0x43, 'C'. Other
    // characters go through unchanged.
    const char16_t upper = letter >= u'a' && letter <= u'z' ? letter - u'a' + u'A' : letter;
    return FindSpaceByValue(da::DAV_PART_LETTER, upper);
}

}  // namespace DaProcessor
