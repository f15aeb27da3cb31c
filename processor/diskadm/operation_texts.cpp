/*
 * Turns the layer's pending operations into the list of descriptions. BuildOperationDescriptions
 * walks the layer's record cursor and lets Builder::Describe make one entry per record: it reads
 * three sides of the operation by switching the record view, picks a title and a template, and
 * formats them. The number of operations and the sum of the weights are known only after the walk,
 * so a second pass fills in the count and scales the weights before the list is handed over.
 * Reading depends on what is selected in the layer at that moment, so the order of selections and
 * reads matters. The title functions work on values already read and leave the layer alone.
 */
#include "processor/diskadm/operation_texts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/ext_volume_names.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/parameter_controls.h"
#include "processor/diskadm/partition_names.h"
#include "processor/diskadm/volume_helpers.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/message_format.h"
#include "processor/nls/number_format.h"
#include "processor/string/markup_literal.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

namespace {

// The record's extra value while the record view is on; the layer gives it no name.
constexpr uint32_t kRecordExtraValue = 302;

// Catalog numbers of the templates. A merge or a split takes two of them, 896 with 897 or 898 with
// 899, each formatted with its own arguments and then joined.
constexpr uint32_t kMsgGeneral = 893;
constexpr uint32_t kMsgTitleOnly = 894;
constexpr uint32_t kMsgDisk = 895;
constexpr uint32_t kMsgMerge = 896;
constexpr uint32_t kMsgMergeRest = 897;
constexpr uint32_t kMsgSplit = 898;
constexpr uint32_t kMsgSplitRest = 899;

// Every value of one side of an operation, with its texts.
struct Side : OperationSide {
    Processor::String typeText;
    Processor::String diskText;
    Processor::String letterText;
    // True for the letters C to Z only; any other value leaves "-" as the letter text.
    bool hasLetter = false;
    Processor::String systemName;
    bool linuxNaming = false;
    Processor::String fsName;
    Processor::String label;
    uint64_t fats = 0;
    uint64_t inode = 0;
    uint64_t rootEntries = 0;
    // Read for a user operation instead of all the other values, which then keep their defaults.
    uint32_t userKey = 0;
    // This text and the next two are filled by Describe, not by ReadSide, because the size unit is
    // settled from all three sides together.
    Processor::String sizeText;
    Processor::String clusterText;
    Processor::String inodeText;
};

Processor::String Number(Processor::NumberFormat& format, uint64_t value) {
    icu::UnicodeString digits;
    (void)format.Format(digits, Processor::Variant(static_cast<unsigned long long>(value)), 0);
    return Processor::String(digits);
}

// The disk text: the disk's number, or the numbers of every disk a volume lies on.
Processor::String DiskText(Processor::NumberFormat& format, uint32_t disk) {
    // Without a selected partition there are no extents to walk, and the selected disk's own
    // number is the text.
    if (da_get_value(da::DAV_PART_ID) == 0)
        return Number(format, da_get_value(da::DAV_DISK_CHAIN_LENGTH));
    const uint64_t count = da_get_value(da::DAV_PART_EXTENT_COUNT);
    const auto* locations =
        reinterpret_cast<const holder_extent*>(da_get_value(da::DAV_PART_EXTENTS));
    if (locations == nullptr || count == 0)
        return Processor::String(u"*");
    Processor::String text;
    // Looking up a serial selects that disk in the layer, so the loop moves the selection away
    // from the caller's disk; it is selected again after the loop, because ReadSide goes on
    // reading values afterwards.
    for (uint64_t i = 0; i < count; ++i) {
        if (i != 0)
            text.append(u", ");
        const holder_extent& location = locations[i];
        uint64_t number = 0;
        if (location.disk_serial != 0) {
            (void)da_set_value(da::DAC_SELECT_DISK, location.disk_serial);
            number = da_get_value(da::DAV_DISK_CHAIN_LENGTH);
        }
        // The number found through the serial comes first, then the number recorded in the extent,
        // then "?". Two extents, one found as disk 1 and one with neither number, give "1, ?".
        if (location.disk_serial != 0 && number != 0)
            text.append(Number(format, number));
        else if (location.disk_number != 0)
            text.append(Number(format, location.disk_number));
        else
            text.append(u'?');
    }
    (void)da_set_value(da::DAC_SELECT_DISK, disk);
    return text;
}

// A geometry with a zero in it gives cylinder 0 instead of a division by zero. With 63 sectors and
// 255 heads a cylinder has 16065 sectors, so sector 2048 lies in cylinder 0 and sector 16065 in
// cylinder 1.
uint64_t Cylinder(uint64_t sector, uint64_t sectorsPerTrack, uint64_t heads) {
    const uint64_t cylinder = sectorsPerTrack * heads;
    return cylinder != 0 ? sector / cylinder : 0;
}

// Reads one side from the partition that the current record view shows; the caller sets the view
// first. The disk is selected right after its id is read, since the geometry and sector size below
// are those of the selected disk.
Side ReadSide(Processor::NumberFormat& format) {
    Side s;
    s.disk = static_cast<uint32_t>(da_get_value(da::DAV_PART_DISK_ID));
    (void)da_set_value(da::DAC_SELECT_DISK, s.disk);
    s.archive = da_get_value(da::DAV_COMPUTER_IS_ARCHIVE) != 0;
    s.fs = static_cast<uint32_t>(da_get_value(da::DAV_PP_FS_TYPE));
    s.primary = static_cast<uint32_t>(da_get_value(da::DAV_PART_IS_PRIMARY));
    const uint64_t sectors = da_get_value(da::DAV_DISK_SECTORS_PER_TRACK);
    // The layer answers the head count (the last head plus one): a cylinder is sectors per
    // track times heads, as `sfdisk --show-geometry` counts it.
    const uint64_t heads = da_get_value(da::DAV_DISK_HEADS);
    const uint64_t sectorSize = da_get_value(da::DAV_DISK_SECTOR_SIZE);
    // Used by the title functions to tell whether the cylinder numbers of two sides count in the
    // same unit.
    s.cylinderBytes = static_cast<double>(sectors * heads * sectorSize);
    const uint64_t begin = da_get_value(da::DAV_PART_START);
    const uint64_t size = da_get_value(da::DAV_PART_SIZE);
    s.startCylinder = Cylinder(begin, sectors, heads);
    // The cylinder of the last sector, inclusive. With 16065 sectors per cylinder, start 16065 and
    // size 16065 end at sector 32129, still cylinder 1. An empty partition ends where it starts,
    // which keeps the subtraction from going below its first sector.
    s.endCylinder = Cylinder(size != 0 ? begin + size - 1 : begin, sectors, heads);
    s.hidden = static_cast<uint32_t>(da_get_value(da::DAV_PART_HIDE_CODE));
    s.type = static_cast<uint32_t>(da_get_value(da::DAV_PART_TYPE_FOR_OPERATION) & 0xFF);
    PartitionTypeText(s.typeText, s.type);
    s.diskText = DiskText(format, s.disk);
    const uint64_t letter = da_get_value(da::DAV_PART_LETTER);
    s.hasLetter = letter >= 'C' && letter <= 'Z';
    if (s.hasLetter)
        s.letterText.append(static_cast<char16_t>(letter)).append(u':');
    else
        s.letterText = Processor::String(u"-");
    // False only for an unknown style; this one is known
    (void)GetPartitionDeviceName(s.systemName, kNameLinux, 0);
    s.linuxNaming = da_get_value(da::DAV_COMPUTER_VALUE_136) == 3;
    s.fsName = SelectedFileSystemName(s.fs);
    char16_t label[64];
    s.label = Processor::String(label, ReadVolumeLabel(label, 64));
    // Both factors become doubles before the multiplication, so the byte count cannot wrap as a
    // 64-bit product could; above 2^53 bytes it may be rounded.
    s.size = static_cast<double>(size) * static_cast<double>(sectorSize);
    s.cluster = static_cast<double>(da_get_value(da::DAV_PP_CLUSTER_SECTORS)) *
                static_cast<double>(sectorSize);
    s.fats = da_get_value(da::DAV_PP_FAT_COUNT);
    s.inode = da_get_value(da::DAV_PP_PARAM_106);
    s.rootEntries = da_get_value(da::DAV_PP_ROOT_ENTRIES);
    s.volume = da_get_value(da::DAV_DISK_IS_VIRTUAL) != 0;
    s.isPartition = da_get_value(da::DAV_PART_IS_VOLUME) != 0;
    return s;
}

bool WindowsFs(uint32_t fs) {
    return fs >= 7 && fs <= 10;
}

bool SuitsType(const Side& s) {
    return da_fs_matches_partition_type(s.fs, s.type);
}

// Not the same set as WindowsFs: 8 is out, 4 and 5 are in. For a code outside this set the general
// template's cluster flag stays false even when the cluster sizes differ.
bool ClusterResizable(uint32_t fs) {
    return fs == 4 || fs == 5 || fs == 7 || fs == 9 || fs == 10;
}

bool IsCopy(uint32_t kind) {
    return kind == 10 || kind == 95;
}

// The title and template of a kind; passes tells whether the passes line is shown.
struct Choice {
    // 0 stands for no title: the entry's title stays empty, but its text is still formatted with
    // the template.
    uint32_t title = 0;
    uint32_t pattern = kMsgGeneral;
    bool passes = false;
};

// Maps the operation code to a title and template. A third side that is a partition turns a change
// or a copy into the three-sided merge form, so that test comes before the two-sided titles. Some
// codes are split further by the layer's extra value or by a side's archive, volume, hidden or
// type value.
Choice ChooseTitle(uint32_t kind, uint64_t parameter, const Side& source, const Side& destination,
                   const Side& third) {
    switch (kind) {
        case 2:
            return {1539};
        case 3:
            return {1540, kMsgTitleOnly};
        case 8:
            if (third.isPartition)
                return {MergeTitle(source, destination, third), kMsgMerge};
            return {ChangeTitle(source, destination)};
        case 10:
        case 95:
            if (third.isPartition)
                return {1569, kMsgMerge};
            return {CopyTitle(source, destination)};
        case 11:
        case 12:
            return {1577};
        case 13:
            return {1578};
        case 15:
            return {1593, kMsgTitleOnly};
        case 40:
            return parameter == 0 ? Choice{1546, kMsgDisk} : Choice{1610, kMsgDisk, true};
        case 44:
            return {source.archive ? 1595u : 1567u, kMsgDisk};
        case 46:
            return {source.archive ? 1596u : 1568u, kMsgDisk};
        case 59:
            // Decided by the destination's hide code: 2 gives 1582, 0 gives 1583 and any other
            // value 1581.
            return {destination.hidden == 2 ? 1582u : destination.hidden == 0 ? 1583u : 1581u};
        case 62:
            return {source.volume ? 1586u : 1585u};
        case 63:
            return {destination.type == 0 ? 1587u : 1588u, kMsgDisk};
        case 64:
            return {source.volume ? 1590u : 1589u};
        case 81:
            return {1604, kMsgSplit};
        case 87:
            return {1608};
        case 90:
            return {parameter == 0 ? 1606u : 1607u};
        case 91:
            return {source.type == 0 ? 1612u : 1611u, kMsgGeneral, true};
        case 93:
            return {1584};
        case 96:
            return {source.volume ? 1580u : 1579u};
        case 121:
            return {1609};
        case 126:
            return {1541, kMsgTitleOnly};
        case 128:
            return {1542, kMsgDisk};
        case 131:
            return {source.volume ? 1545u : 1544u};
        // An unlisted code gets no title and, through the default of Choice, the general template.
        default:
            return {0};
    }
}

using Arguments = std::vector<Processor::Variant>;

// Arguments 0 to 3, shared by the templates that open a description; the array must already have
// at least four entries. The total in argument 1 is not known yet, so a marker goes in, which
// BuildOperationDescriptions replaces once all records are read.
void Head(Arguments& a, uint32_t count, bool reboot, const Processor::String& title) {
    a[0] = Processor::Variant(count);
    a[1] = Processor::Variant(u"%??");
    a[2] = Processor::Variant(reboot);
    a[3] = Processor::Variant(title);
}

// Volume labels are outside text inside marked-up lines: quoted (Processor::MarkupLiteral), so
// that a "<" in a label cannot start a tag. Partition type names hold such characters too
// ("FAT16 (<32M)"). The patterns read the text of their choices as a pattern again, which would
// take such quotes off, so a label or a type name goes into the pattern as a mark of its side
// and is put back, quoted, after formatting.
constexpr char16_t kLabelMarks[3] = {0xF8F0, 0xF8F1, 0xF8F2};
// The index within either array is the side, so 0xF8F4 stands for the type name of side 1. The six
// code points lie in Unicode's private use area, where no standard character is assigned.
constexpr char16_t kTypeMarks[3] = {0xF8F3, 0xF8F4, 0xF8F5};

Processor::String LabelMark(int side) {
    return Processor::String(&kLabelMarks[side], 1);
}

Processor::String TypeMark(int side) {
    return Processor::String(&kTypeMarks[side], 1);
}

bool IsMark(char16_t c) {
    return std::find(std::begin(kLabelMarks), std::end(kLabelMarks), c) != std::end(kLabelMarks) ||
           std::find(std::begin(kTypeMarks), std::end(kTypeMarks), c) != std::end(kTypeMarks);
}

// The text without marks, quoted.
void AppendQuoted(Processor::String& out, const Processor::String& text) {
    Processor::String plain;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        // A label or type name may itself hold one of the marks; dropping it here keeps marks out
        // of the finished text.
        if (!IsMark(c))
            plain.append(c);
    }
    Processor::AppendMarkupLiteral(out, plain);
}

// The sides are those of the operation, in the order of the marks' sides.
Processor::String PutOutsideTextsBack(const Processor::String& text, const Side (&sides)[3]) {
    // One pass over the formatted text. What is put in goes straight to the output and is not
    // scanned again, so a label's content cannot set off another replacement.
    Processor::String out;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        const auto* label = std::find(std::begin(kLabelMarks), std::end(kLabelMarks), c);
        const auto* type = std::find(std::begin(kTypeMarks), std::end(kTypeMarks), c);
        if (label != std::end(kLabelMarks))
            AppendQuoted(out, sides[label - std::begin(kLabelMarks)].label);
        else if (type != std::end(kTypeMarks))
            AppendQuoted(out, sides[type - std::begin(kTypeMarks)].typeText);
        else
            out.append(c);
    }
    return out;
}

// Arguments 4 to 8 of the disk and general templates.
void DiskArguments(Arguments& a, const Side& s0, const Side& s1, bool passes, uint64_t parameter) {
    a[4] = Processor::Variant(s0.diskText);
    // The second disk counts as different only when the source is not an archive.
    a[5] = Processor::Variant(s1.diskText != s0.diskText && !s0.archive);
    a[6] = Processor::Variant(static_cast<unsigned long long>(parameter));
    a[7] = Processor::Variant(passes);
    a[8] = Processor::Variant(s1.diskText);
}

// Fills arguments 9 to 49; 0 to 3 come from Head and 4 to 8 from DiskArguments, both before
// formatting. The indexes are the template's argument numbers, so a shift here needs the same
// shift in the catalog text. The booleans carry comparisons that the template cannot make itself.
Arguments GeneralArguments(const Side& s0, const Side& s1) {
    Arguments a(50);
    for (int i : {9, 11, 12, 14})
        a[i] = Processor::Variant(int32_t{0});
    a[10] = Processor::Variant(TypeMark(0));
    a[13] = Processor::Variant(TypeMark(1));
    a[15] = Processor::Variant(s0.type != s1.type);
    a[16] = Processor::Variant(s0.fsName);
    a[17] = Processor::Variant(s1.fsName);
    // A destination without a file system does not count as a change of file system.
    a[18] = Processor::Variant(s1.fs != 0 && s0.fsName != s1.fsName);
    a[19] = Processor::Variant(LabelMark(0));
    a[20] = Processor::Variant(LabelMark(1));
    a[21] = Processor::Variant(s0.label != s1.label);
    a[22] = Processor::Variant(!s1.linuxNaming &&
                               (da_is_windows_fs(s0.fs) || s0.hasLetter || s1.hasLetter));
    // True when the source has a partition type and at least one side's file system does not match
    // its type.
    a[23] = Processor::Variant(s0.type != 0 && !(SuitsType(s1) && SuitsType(s0)));
    a[24] = Processor::Variant(da_fs_label_size(s1.fs) != 0 || da_fs_label_size(s0.fs) != 0);
    a[25] = Processor::Variant(s0.sizeText);
    a[26] = Processor::Variant(s1.sizeText);
    a[27] = Processor::Variant(s0.sizeText != s1.sizeText);
    a[28] = Processor::Variant(s0.clusterText);
    a[29] = Processor::Variant(s1.clusterText);
    a[30] = Processor::Variant(WindowsFs(s1.fs));
    a[31] =
        Processor::Variant(s0.fs == s1.fs && ClusterResizable(s0.fs) && s0.cluster != s1.cluster);
    a[32] = Processor::Variant(static_cast<unsigned long long>(s0.fats));
    a[33] = Processor::Variant(static_cast<unsigned long long>(s1.fats));
    // Compared only when both sides are FAT, so a change from FAT to another file system does not
    // show as a change of the FAT count. The inode flag at 37 follows the same rule for the ext
    // file systems.
    a[34] = Processor::Variant(da_is_fat_fs(s0.fs) && da_is_fat_fs(s1.fs) && s0.fats != s1.fats);
    a[35] = Processor::Variant(s0.inodeText);
    a[36] = Processor::Variant(s1.inodeText);
    a[37] = Processor::Variant(da_is_ext_fs(s0.fs) && da_is_ext_fs(s1.fs) && s0.inode != s1.inode);
    a[38] = Processor::Variant(static_cast<unsigned long long>(s0.rootEntries));
    a[39] = Processor::Variant(static_cast<unsigned long long>(s1.rootEntries));
    a[40] = Processor::Variant(s0.fs == s1.fs && s0.rootEntries != s1.rootEntries);
    a[41] = Processor::Variant(s0.type != 0);
    a[42] = Processor::Variant(s0.letterText);
    a[43] = Processor::Variant(s1.letterText);
    a[44] = Processor::Variant(s0.letterText != s1.letterText);
    a[45] = Processor::Variant(s1.linuxNaming && !s0.systemName.isEmpty());
    a[46] = Processor::Variant(s0.systemName);
    a[47] = Processor::Variant(s0.systemName != s1.systemName);
    a[48] = Processor::Variant(s1.systemName);
    a[49] = Processor::Variant(s1.linuxNaming);
    return a;
}

// The first part of a merge or a split: sides 0, 2 and 1 in that order.
Arguments ThreeSideFirst(const Side& s0, const Side& s1, const Side& s2) {
    Arguments a(26);
    a[4] = Processor::Variant(s0.diskText);
    a[5] = Processor::Variant(s2.diskText);
    a[6] = Processor::Variant(s1.diskText);
    // Comparing side 1 with each of the others is enough: if both comparisons find it equal, all
    // three are equal. The other difference flags of the three-sided templates use the same
    // shortcut.
    a[7] = Processor::Variant(s1.diskText != s0.diskText || s1.diskText != s2.diskText);
    a[8] = Processor::Variant(s0.letterText);
    a[9] = Processor::Variant(s2.letterText);
    a[10] = Processor::Variant(s1.letterText);
    a[11] = Processor::Variant(WindowsFs(s0.fs) || s0.hasLetter || s1.hasLetter || s2.hasLetter);
    for (int i : {12, 14, 15, 17, 18, 20})
        a[i] = Processor::Variant(int32_t{0});
    a[13] = Processor::Variant(TypeMark(0));
    a[16] = Processor::Variant(TypeMark(2));
    a[19] = Processor::Variant(TypeMark(1));
    // Needs both conditions: some side's file system does not match its type, and the three types
    // are not all the same.
    a[21] = Processor::Variant(!(SuitsType(s0) && SuitsType(s1) && SuitsType(s2)) &&
                               (s1.type != s0.type || s1.type != s2.type));
    a[22] = Processor::Variant(s0.fsName);
    a[23] = Processor::Variant(s2.fsName);
    a[24] = Processor::Variant(s1.fsName);
    a[25] = Processor::Variant(s1.fsName != s0.fsName || s1.fsName != s2.fsName);
    return a;
}

// The second template has its own numbering from 0 and no heading, so Head is not applied to this
// array. With merge false, as for a split, the difference flags for cluster, FAT count, inode and
// root entries stay false whatever the values are.
Arguments ThreeSideRest(const Side& s0, const Side& s1, const Side& s2, bool merge) {
    Arguments a(25);
    a[0] = Processor::Variant(LabelMark(0));
    a[1] = Processor::Variant(LabelMark(2));
    a[2] = Processor::Variant(LabelMark(1));
    a[3] = Processor::Variant(s1.label != s0.label || s1.label != s2.label);
    a[4] = Processor::Variant(da_fs_label_size(s0.fs) != 0 || da_fs_label_size(s1.fs) != 0 ||
                              da_fs_label_size(s2.fs) != 0);
    a[5] = Processor::Variant(s0.sizeText);
    a[6] = Processor::Variant(s2.sizeText);
    a[7] = Processor::Variant(s1.sizeText);
    a[8] = Processor::Variant(s0.clusterText);
    a[9] = Processor::Variant(s2.clusterText);
    a[10] = Processor::Variant(s1.clusterText);
    a[11] = Processor::Variant(WindowsFs(s1.fs));
    const bool sameFs = s0.fs == s1.fs && s1.fs == s2.fs;
    a[12] = Processor::Variant(merge && sameFs &&
                               (s1.cluster != s0.cluster || s1.cluster != s2.cluster));
    a[13] = Processor::Variant(static_cast<unsigned long long>(s0.fats));
    a[14] = Processor::Variant(static_cast<unsigned long long>(s2.fats));
    a[15] = Processor::Variant(static_cast<unsigned long long>(s1.fats));
    a[16] = Processor::Variant(merge && da_is_fat_fs(s0.fs) && da_is_fat_fs(s1.fs) &&
                               da_is_fat_fs(s2.fs) && !(s0.fats == s1.fats && s1.fats == s2.fats));
    a[17] = Processor::Variant(s0.inodeText);
    a[18] = Processor::Variant(s2.inodeText);
    a[19] = Processor::Variant(s1.inodeText);
    a[20] =
        Processor::Variant(merge && da_is_ext_fs(s0.fs) && da_is_ext_fs(s1.fs) &&
                           da_is_ext_fs(s2.fs) && !(s0.inode == s1.inode && s1.inode == s2.inode));
    a[21] = Processor::Variant(static_cast<unsigned long long>(s0.rootEntries));
    a[22] = Processor::Variant(static_cast<unsigned long long>(s2.rootEntries));
    a[23] = Processor::Variant(static_cast<unsigned long long>(s1.rootEntries));
    // Narrower than in the general template, which compares root entries for any file system the
    // two sides share; here all three sides must have code 9.
    a[24] =
        Processor::Variant(merge && s0.fs == 9 && s1.fs == 9 && s2.fs == 9 &&
                           !(s0.rootEntries == s1.rootEntries && s1.rootEntries == s2.rootEntries));
    return a;
}

// The size of the array is passed on as the number of arguments, so each caller sizes its array
// for the template: 4, 9, 25, 26 or 50.
Processor::String Format(Processor::MessageFormat& format, uint32_t message, const Arguments& a) {
    icu::UnicodeString out;
    (void)format.Format(out, icu::UnicodeString(Processor::CatalogText(message)), a.data(),
                        static_cast<uint32_t>(a.size()));
    return Processor::String(out);
}

// Lives for one build. The formatters are created once and reused for each record, while the count
// and the weight sum grow with each Describe and are read after the last one.
struct Builder {
    std::unique_ptr<Processor::NumberFormat> numbers{
        Processor::NumberFormat::Create(Processor::kFormatLocale)};
    std::unique_ptr<Processor::MessageFormat> messages{Processor::MessageFormat::Create()};
    std::unique_ptr<Processor::SizeFormat> sizes{Processor::SizeFormat::Create()};
    uint32_t count = 0;
    // A double, so that adding many 32-bit weights does not wrap; it decides the divisor for all
    // entries.
    double rawSum = 0;

    // Describes the record under the cursor and returns a new entry that the caller owns, with its
    // weight still unscaled. It must run once per record, in order, because the running count
    // becomes the operation's number in the text.
    OperationDescription* Describe() {
        ++count;
        const auto kind = static_cast<uint32_t>(da_get_value(da::DAV_RECORD_KIND));
        Side sides[3];
        // The view switches build on each other: side 0 turns both off, side 1 turns the target
        // on, and side 2 adds the new one while the target is still on. The sides must therefore
        // be read in this order, and the record values read after the loop are read under the view
        // of side 2.
        for (int i = 0; i < 3; ++i) {
            if (i == 0) {
                (void)da_set_value(da::DAC_RECORD_VIEW_TARGET, 0);
                (void)da_set_value(da::DAC_RECORD_VIEW_NEW, 0);
            } else if (i == 1) {
                (void)da_set_value(da::DAC_RECORD_VIEW_TARGET, 1);
            } else {
                (void)da_set_value(da::DAC_RECORD_VIEW_NEW, 1);
            }
            if (kind == da::DAC_UI_OPERATION)
                sides[i].userKey = static_cast<uint32_t>(da_get_value(da::DAV_SECONDARY_VALUE));
            else
                sides[i] = ReadSide(*numbers);
            // The source of a copy or the partition a change starts from lies on its disk as
            // the layer recorded it: its volume is named for what it is.
            if (i == 0 && (IsCopy(kind) || kind == 8) && kind != da::DAC_UI_OPERATION)
                sides[0].fsName = SelectedFileSystemName(sides[0].fs, true);
        }
        auto* entry = new OperationDescription;
        entry->kind = kind;
        entry->weight = static_cast<uint32_t>(da_get_value(da::DAV_RECORD_FLAGS));
        rawSum += entry->weight;
        if (kind == da::DAC_UI_OPERATION) {
            Processor::String title;
            // The key comes from side 1. When no registered operation has it, the entry is still
            // made, with an empty title in its text.
            if (UserOperation* op = FindUserOperationByKey(sides[1].userKey))
                op->Describe(title);
            Arguments a(4);
            // The title goes only into the text; entry->title stays empty, and the general work on
            // sizes and sides below is skipped.
            Head(a, count, false, title);
            entry->text = Format(*messages, kMsgTitleOnly, a);
            return entry;
        }
        // One size unit for the three sides, each side's choice given the ones before.
        int32_t unit = 0;
        for (const Side& s : sides)
            unit = sizes->ChooseUnit(s.size, unit);
        for (Side& s : sides) {
            (void)sizes->Format(s.sizeText, s.size, unit, -1);
            // Clusters and inodes have the fixed units 1 and 0, unlike the size, whose unit was
            // chosen across the three sides.
            FormatSizeInUnit(s.clusterText, *sizes, s.cluster, 1);
            FormatSizeInUnit(s.inodeText, *sizes, static_cast<double>(s.inode), 0);
        }
        const uint64_t parameter = da_get_value(kRecordExtraValue);
        const Choice choice = ChooseTitle(kind, parameter, sides[0], sides[1], sides[2]);
        // A split (81) uses the same argument functions with merge false.
        const bool merge = (kind == 8 || IsCopy(kind)) && sides[2].isPartition;
        // A destination without a file system (a copy sector by sector) shows the source's.
        if (IsCopy(kind) || kind == 8) {
            // Has to come after ChooseTitle, which reads a destination file system of 0 as a copy
            // sector by sector. Filled in earlier, a partition copied to a partition would get
            // title 1566 instead of 1570.
            if (sides[1].fs == 0) {
                sides[1].fs = sides[0].fs;
                sides[1].fsName = sides[0].fsName;
                sides[1].label = sides[0].label;
            } else if (IsCopy(kind) && sides[1].fs == sides[0].fs) {
                // The copy's file system is the source's, by the source's name.
                sides[1].fsName = sides[0].fsName;
            }
        }
        const bool reboot = da_get_value(da::DAV_OP_RESULT_FLAGS) != 0;
        if (choice.title != 0)
            entry->title = Processor::String(Processor::CatalogText(choice.title));
        if (choice.pattern == kMsgMerge || choice.pattern == kMsgSplit) {
            Arguments first = ThreeSideFirst(sides[0], sides[1], sides[2]);
            // Only the first part carries the number, the total and the title; the second part is
            // appended to it.
            Head(first, count, reboot, entry->title);
            // The marks are exchanged only after formatting, and for each part separately, so the
            // quoted labels and type names are not read as a pattern.
            entry->text = PutOutsideTextsBack(Format(*messages, choice.pattern, first), sides);
            entry->text.append(PutOutsideTextsBack(
                Format(*messages, choice.pattern == kMsgMerge ? kMsgMergeRest : kMsgSplitRest,
                       ThreeSideRest(sides[0], sides[1], sides[2], merge)),
                sides));
            return entry;
        }
        Arguments a =
            choice.pattern == kMsgGeneral ? GeneralArguments(sides[0], sides[1]) : Arguments(9);
        Head(a, count, reboot, entry->title);
        // Arguments 4 to 8 are missing from the title-only template, so its array is cut from nine
        // entries to the four that Head filled.
        if (choice.pattern != kMsgTitleOnly)
            DiskArguments(a, sides[0], sides[1], choice.passes, parameter);
        else
            a.resize(4);
        entry->text = PutOutsideTextsBack(Format(*messages, choice.pattern, a), sides);
        return entry;
    }
};

}  // namespace

void FormatSizeInUnit(Processor::String& out, Processor::SizeFormat& format, double bytes,
                      int32_t unit) {
    // Unit 5 asks for the unit that suits the value itself; any other unit is used as given.
    if (unit == 5)
        unit = format.ChooseUnit(bytes, 0);
    (void)format.Format(out, bytes, unit, -1);
}

// Brings the sum of the scaled weights to at most 1000. A sum of 1000 keeps divisor 1, 1001 gives
// 2, and 2500 gives 3. The result is at least 1, so the division by it later is always defined.
uint32_t WeightDivisor(double rawSum) {
    if (!(rawSum > 1000))
        return 1;
    return static_cast<uint32_t>(rawSum / 1000) + 1;
}

// Names a change by the first test that fits, in this order: moved, other file system, other size,
// primary or not, other cluster size. A change of several things at once gets the title of the
// earliest, or a combined title where there is one.
uint32_t ChangeTitle(const OperationSide& s0, const OperationSide& s1) {
    const bool primaryChanged = s0.primary != s1.primary;
    // When a partition changes between primary and not, a start in cylinder 0 counts as cylinder 1
    // on both sides. A start that goes from 0 to 1 with such a change is then neither a move nor,
    // with the same end, a new size.
    auto start = [primaryChanged](const OperationSide& s) {
        return primaryChanged && s.startCylinder == 0 ? uint64_t{1} : s.startCylinder;
    };
    // With equal cylinder sizes the lengths are compared in cylinders, so a difference within a
    // cylinder does not count: 0 to 9 against 0 to 19 is 9 against 19, a new size. With different
    // cylinder sizes the numbers cannot be compared, and the byte sizes decide.
    const bool sizeChanged = s0.cylinderBytes == s1.cylinderBytes
                                 ? (s0.endCylinder - start(s0)) != (s1.endCylinder - start(s1))
                                 : s0.size != s1.size;
    // On the same disk both ends must change. Cylinders 5 to 9 that become 3 to 9 are a new size,
    // while 5 to 9 that become 15 to 19 are a move.
    const bool moved =
        s0.disk != s1.disk || (start(s0) != start(s1) && s0.endCylinder != s1.endCylinder);
    if (moved) {
        if (s1.fs == 0)
            return 1564;
        if (s1.fs != s0.fs)
            return 1563;
        return sizeChanged ? 1562 : 1561;
    }
    // Side 1 without a file system skips this test and the next, so such a change is named by the
    // primary state or the cluster size instead.
    if (s1.fs != 0 && s1.fs != s0.fs) {
        if (sizeChanged)
            return 1554;
        return s0.volume ? 1555 : 1553;
    }
    // The file system is the same here, since a different one has returned above.
    if (s1.fs != 0 && sizeChanged)
        return primaryChanged ? 1554 : 1565;
    if (primaryChanged)
        return s0.volume ? 1555 : 1553;
    if (s0.cluster != s1.cluster) {
        if (WindowsFs(s0.fs))
            return s0.volume ? 1552 : 1551;
        return s0.volume ? 1548 : 1547;
    }
    // What is left when no test above picked a title. A new size on a side 1 without a file system
    // also ends here if the primary state and the cluster size are equal.
    return s0.volume ? 1550 : 1549;
}

// Sides 0 and 2 are the parts and side 1 is the result. The tests run from the cluster size
// through place and file system to the exact fit, and the first that applies gives the title.
uint32_t MergeTitle(const OperationSide& s0, const OperationSide& s1, const OperationSide& s2) {
    const uint64_t low = std::min(s0.startCylinder, s2.startCylinder);
    const uint64_t high = std::max(s0.endCylinder, s2.endCylinder);
    if (s0.cluster != s2.cluster)
        return 1557;
    // The result counts as elsewhere when it is on another disk or shares neither end with the
    // span of the two parts; one kept end is enough to pass.
    if (s1.disk != s0.disk || s1.disk != s2.disk ||
        (low != s1.startCylinder && high != s1.endCylinder))
        return 1559;
    if (s1.fs != s0.fs || s1.fs != s2.fs)
        return 1558;
    // For neighbours the upper part starts one cylinder after the lower one ends, or in the same
    // cylinder when the border falls inside it. Parts 0 to 9 and 10 to 19 give 10 and 9 and fit; 0
    // to 9 and 12 to 19 do not.
    const uint64_t higherStart = std::max(s0.startCylinder, s2.startCylinder);
    const uint64_t lowerEnd = std::min(s0.endCylinder, s2.endCylinder);
    if (s0.cylinderBytes == s1.cylinderBytes && s1.cylinderBytes == s2.cylinderBytes &&
        low + s1.endCylinder == s1.startCylinder + high &&
        (higherStart == lowerEnd || higherStart == lowerEnd + 1))
        return s0.primary != s2.primary || s0.primary == s1.primary ? 1556 : 1558;
    return 1560;
}

uint32_t CopyTitle(const OperationSide& s0, const OperationSide& s1) {
    // Rows: source volume / partition by destination volume / partition; columns: copy sector by
    // sector, copy, restore sector by sector, restore.
    static constexpr uint32_t kTitles[2][2][4] = {
        {{1572, 1575, 1599, 1602}, {1573, 1576, 1600, 1603}},
        {{1571, 1574, 1598, 1601}, {1570, 1566, 1597, 1594}},
    };
    // The archive picks the half of the row and the file system the place in it: a partition with
    // a file system copied from a disk to a partition is column 1, title 1566, and the same from
    // an archive is column 3, title 1594.
    const int column = (s0.archive ? 2 : 0) + (s1.fs == 0 ? 0 : 1);
    return kTitles[s0.volume ? 0 : 1][s1.volume ? 0 : 1][column];
}

// Replaces the whole list, so entry pointers taken from it earlier are no longer valid after the
// call. The flag chooses which of the layer's switches is on during the walk; the description of
// each record is the same for both.
void BuildOperationDescriptions(bool detail) {
    ClearOperationDescriptions();
    // The sides select their disks; the selection is the caller's again afterwards.
    DaSelectionGuard selection;
    if (!detail) {
        (void)da_set_value(da::DAC_SAVE, da::DAV_NO_AUTO_REPLAY);
        (void)da_set_value(da::DAC_NO_AUTO_RELEASE, 0);
        (void)da_set_value(da::DAC_RECORD_VIEW, 1);
    } else {
        (void)da_set_value(da::DAC_BACKUP_RECORD, 1);
    }
    Builder builder;
    std::vector<OperationDescription*> entries;
    (void)da_set_value(da::DAC_RECORD_CURSOR, 0);
    // Cursor value 0 starts at the first record and 1 steps on. The step has to follow each
    // Describe, or the loop would stay on the same record. Without records the list ends up empty,
    // with divisor 1.
    while (da_get_value(da::DAV_RECORD_CURSOR_VALID) != 0) {
        entries.push_back(builder.Describe());
        (void)da_set_value(da::DAC_RECORD_CURSOR, 1);
    }
    // The count and the sum are final only now, which is why texts and weights are finished in a
    // second pass.
    const uint32_t divisor = WeightDivisor(builder.rawSum);
    const Processor::String count = Number(*builder.numbers, builder.count);
    uint32_t total = 0;
    for (OperationDescription* entry : entries) {
        entry->text.findAndReplace(icu::UnicodeString(u"%??"), count);
        // Truncated per entry, and the total is added up from the truncated values so that it
        // matches what the cursor adds up. Weights 2000, 400 and 100 have divisor 3 and become
        // 666, 133 and 33, a total of 832. A weight below the divisor becomes 0.
        entry->weight /= divisor;
        total += entry->weight;
    }
    // The list owns the entries from here on; the vector is not used again.
    ReplaceOperationDescriptions(std::move(entries), builder.count, total, divisor);
    // The record view, or the backup record in the detailed build, is switched off again. An early
    // return between the two branches would leave it on.
    if (!detail) {
        (void)da_set_value(da::DAC_RECORD_VIEW, 0);
        (void)da_set_value(da::DAC_RESTORE, da::DAC_NO_AUTO_RELEASE);
    } else {
        (void)da_set_value(da::DAC_BACKUP_RECORD, 0);
    }
}

}  // namespace DaProcessor
