// The column texts of the holders (GetKindText): labels, sizes, numbers, the disk's interface,
// and for a partition its types, flags, letters, names and the free and used figures.
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/holder_objects.h"
#include "processor/diskadm/holder_text_kinds.h"
#include "processor/diskadm/volume_helpers.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/message_format.h"
#include "processor/nls/number_format.h"
#include "processor/nls/size_format.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

namespace {

// The value of da::DAV_COMPUTER_VALUE_136 that turns on Linux naming; with every other value disks
// and partitions get the ordinary labels.
constexpr uint64_t kLinuxNaming = 3;

// Keys into the message catalog, used only through Message. A key must stay equal to the number of
// its catalog entry; the order of the lines here has no effect.
constexpr uint32_t kMsgSheltra = 43;
constexpr uint32_t kMsgDisk = 515;
constexpr uint32_t kMsgDynamic = 544;
constexpr uint32_t kMsgVolumeDisk = 545;
constexpr uint32_t kMsgEzBios = 821;
constexpr uint32_t kMsgLocalComputer = 833;
constexpr uint32_t kMsgUnsupported = 923;
constexpr uint32_t kMsgGoBack = 924;
constexpr uint32_t kMsgGpt = 926;
constexpr uint32_t kMsgDynamicDisk = 1254;
constexpr uint32_t kMsgMbrArea = 1388;
constexpr uint32_t kMsgMyComputer = 1441;
constexpr uint32_t kMsgOntrack = 1535;
constexpr uint32_t kMsgActive = 1642;
constexpr uint32_t kMsgHidden = 1644;
constexpr uint32_t kMsgPrimary = 1645;
constexpr uint32_t kMsgPrimaryChannel = 1896;
constexpr uint32_t kMsgSecondaryChannel = 1901;
constexpr uint32_t kMsgMaster = 1894;
constexpr uint32_t kMsgSlave = 1903;
constexpr uint32_t kMsgUnallocated = 2244;
constexpr uint32_t kMsgUnknown = 2282;
constexpr uint32_t kMsgDiskKind = 2284;

// The interface names by the layer's interface type 1 to 11.
constexpr uint32_t kInterfaceMessages[] = {1900, 1883, 1882, 1880, 1904, 1889,
                                           1907, 1897, 1892, 1898, 1899};

// A number without a catalog text gives an empty string, so callers can append or format the
// result without a null check.
Processor::String Message(uint32_t number) {
    const char16_t* text = Processor::CatalogText(number);
    return text != nullptr ? Processor::String(text) : Processor::String();
}

// The format object belongs to this call and is freed on return; Signed and Unsigned differ only
// in the variant they pass in.
Processor::String Number(const Processor::Variant& value) {
    const std::unique_ptr<Processor::NumberFormat> format(
        Processor::NumberFormat::Create(Processor::kFormatLocale));
    icu::UnicodeString out;
    (void)format->Format(out, value, 0);
    return Processor::String(out);
}

// The value is narrowed to 32 bits, which suits disk and partition numbers. Sector positions must
// go through Unsigned, or they would lose their upper half.
Processor::String Signed(int64_t value) {
    return Number(Processor::Variant(static_cast<int32_t>(value)));
}

// Sectors are 64-bit: a disk above 2 TiB has first and last sectors past 2^32.
Processor::String Unsigned(uint64_t value) {
    return Number(Processor::Variant(static_cast<unsigned long long>(value)));
}

// The unit is chosen from this one value, so two sizes of the same partition, such as free and
// used, need not share a unit.
Processor::String Size(double bytes) {
    return Processor::FormatSize(bytes, Processor::ChooseSizeUnit(bytes, 0), -1);
}

// The share of part in whole, cut toward zero and kept within 0 to 100; "<1" for 0.
Processor::String Percent(double part, double whole) {
    // An empty or negative whole counts as a share of 0, which avoids a division by zero and ends
    // as "<1".
    double share = whole > 0 ? part / whole * 100.0 : 0.0;
    share = share < 0 ? 0 : (share > 100 ? 100 : share);
    const auto cut = static_cast<uint32_t>(share);
    // Cutting means that free and used shares need not add up to 100: 1 of 3 gives 33 and 2 of 3
    // gives 66. A part of 1 in 300 is cut to 0 and shows "<1", and so does a part of exactly 0.
    return cut == 0 ? Processor::String(u"<1") : Unsigned(cut);
}

// The kinds that show a space's label: TextLabel and the three kind-name kinds.
bool IsLabelKind(int textKind) {
    // That is kinds 0, 5, 6 and 7. The last two have no enumerator, so they are reached by adding
    // to TextKindName, here and in the switches below.
    return textKind == TextLabel || (textKind >= TextKindName && textKind <= TextKindName + 2);
}

// The setting is read anew on each call and not kept, so labels follow a change the next time they
// are asked for.
bool NamingModeIsLinux() {
    return da_get_value(da::DAV_COMPUTER_VALUE_136) == kLinuxNaming;
}

}  // namespace

// For a kind it does not have, the computer returns false and leaves the out-string untouched,
// where DiskSpaceImpl clears it for most such kinds.
bool ComputerImpl::GetKindText(int textKind, Processor::String& out, int) {
    switch (textKind) {
        case TextLabel:
        case TextAltLabel:
        case TextKindName + 1:
        case TextKindName + 2:
            out = Message(kMsgMyComputer);
            return true;
        case TextKindName:
            out = Message(kMsgLocalComputer);
            return true;
        default:
            return false;
    }
}

bool DiskImpl::GetKindText(int textKind, Processor::String& out, int reserved) {
    EnsureLoaded();
    switch (textKind) {
        case TextLabel:
        case TextKindName:
        case TextKindName + 1:
        case TextKindName + 2:
            // This test comes first, so an unsupported disk shows its number and kind whatever its
            // layout class or the naming mode.
            if (IsUnsupported()) {
                Processor::String kind;
                // TextDiskKind answers only for a dynamic disk, so the text in the label is
                // "Dynamic" there and the general unsupported text for the rest.
                if (!GetKindText(TextDiskKind, kind, reserved) || kind.isEmpty())
                    kind = Message(kMsgUnsupported);
                out = Processor::FormatMessage(Message(kMsgDiskKind),
                                               Processor::Variant(static_cast<int32_t>(number_)),
                                               Processor::Variant(kind));
            } else if (layoutClass_ == kLayoutVolumeDisk) {
                out = Message(kMsgVolumeDisk);
            } else if (NamingModeIsLinux()) {
                out = systemName_;
            } else {
                out = Processor::FormatMessage(Message(kMsgDisk),
                                               Processor::Variant(static_cast<int32_t>(number_)));
            }
            return true;
        case TextCapacity:
            // A volume disk answers true with an empty text: the kind exists for it, but the
            // column stays blank.
            out = layoutClass_ == kLayoutVolumeDisk ? Processor::String() : Size(GetSize());
            return true;
        case TextNumber:
            out = Signed(number_);
            return true;
        case TextSystemName:
            out = systemName_;
            return true;
        case TextModel:
            out = model_;
            return true;
        case DaProcessor::TextInterface:
            // Types count from 1 and the table from 0, so type 1 takes the first entry and type 11
            // the last; 0 or 12 gives the unknown text. A new type needs both a table entry and a
            // higher bound here.
            out = Message(interfaceType_ >= 1 && interfaceType_ <= 11
                              ? kInterfaceMessages[interfaceType_ - 1]
                              : kMsgUnknown);
            return true;
        case TextInterfacePosition:
            if (interfaceType_ != 2 && interfaceType_ != 3)
                return false;
            // With host_ 0, bus_ 1 and target_ 0 the text is "(0) ", then the secondary channel's
            // name, a space and the master's name. Any nonzero bus_ or target_ counts as the
            // second choice.
            out = Processor::String(u"(");
            out.append(Unsigned(host_));
            out.append(u") ");
            out.append(Message(bus_ != 0 ? kMsgSecondaryChannel : kMsgPrimaryChannel));
            out.append(u' ');
            out.append(Message(target_ != 0 ? kMsgSlave : kMsgMaster));
            return true;
        case TextDiskKind:
            // The false for other disks matters to the label case above, which then falls back to
            // the unsupported text.
            if (layoutClass_ != kLayoutDynamic)
                return false;
            out = Message(kMsgDynamic);
            return true;
        default:
            return false;
    }
}

// This is the common fallback for free space, the MBR area and partitions: their overrides answer
// their own kinds and pass the rest here. It supplies the capacity and decides how a kind without
// a text ends.
bool DiskSpaceImpl::GetKindText(int textKind, Processor::String& out, int) {
    EnsureLoaded();
    switch (textKind) {
        case TextLabel:
        case TextKindName:
        case TextKindName + 1:
        case TextKindName + 2: {
            uint32_t message = 0;
            switch (layoutType_) {
                case 0x42:
                    message = kMsgDynamicDisk;
                    break;
                case 0x44:
                    message = kMsgGoBack;
                    break;
                case 0x54:
                    message = kMsgOntrack;
                    break;
                case 0x55:
                    message = kMsgEzBios;
                    break;
                case 0xEE:
                    message = kMsgGpt;
                    break;
                default:
                    return false;  // the out-string stays as it was
            }
            out = Message(message);
            return true;
        }
        case TextCapacity:
            out = Size(GetSize());
            return true;
        // Unlike the default case, this one leaves the out-string as the caller passed it.
        case TextTypeName:
            return false;
        default:
            // The text is cleared along with the false, so a string reused from an earlier request
            // does not keep its old content.
            out = Processor::String();
            return false;
    }
}

bool FreeSpaceImpl::GetKindText(int textKind, Processor::String& out, int reserved) {
    // Labels are answered before the base is called, since the base would pick them by
    // layoutType_.
    if (IsLabelKind(textKind)) {
        out = Message(kMsgUnallocated);
        return true;
    }
    return DiskSpaceImpl::GetKindText(textKind, out, reserved);
}

bool MBRImpl::GetKindText(int textKind, Processor::String& out, int reserved) {
    if (IsLabelKind(textKind)) {
        out = Message(kMsgMbrArea);
        return true;
    }
    if (textKind == TextCapacity) {
        // The area has a size, but no capacity is shown for it.
        out = Processor::String();
        // True with an empty text ends the request here; passed on to the base, the kind would
        // show the size.
        return true;
    }
    return DiskSpaceImpl::GetKindText(textKind, out, reserved);
}

namespace {

// Zero stands for no letter. The dash keeps both sides of a change visible: losing letter D reads
// "D -> -".
Processor::String LetterText(uint16_t letter) {
    return letter != 0 ? Processor::String(static_cast<char16_t>(letter)) : Processor::String(u"-");
}

// The type byte in hexadecimal with an "h", led by a 0 where it starts with a letter.
Processor::String TypeNumberText(uint8_t type) {
    char text[8];
    // A byte has at most two hexadecimal digits, so the longest text is "FFh", well within the
    // buffer.
    std::snprintf(text, sizeof text, "%Xh", type);
    // Type 0x07 gives "7h", 0x83 gives "83h" and 0xA5 gives "0A5h".
    Processor::String out(text[0] >= 'A' && text[0] <= 'F' ? "0" : "");
    out.append(Processor::String(text));
    return out;
}

// "Primary", "Active" and "Hidden" as they apply, separated by commas.
Processor::String FlagsText(bool primary, bool active, bool hidden) {
    Processor::String out;
    if (primary)
        out = Message(kMsgPrimary);
    for (const auto& [on, message] :
         {std::pair{active, kMsgActive}, std::pair{hidden, kMsgHidden}}) {
        if (!on)
            continue;
        // The comma depends on what is already there, not on the flag's place: active and hidden
        // without primary give two words and one comma, with none in front.
        if (!out.isEmpty())
            out.append(u',');
        out.append(Message(message));
    }
    return out;
}

// The free or used figure of the kind, as a size or as a share of the partition.
Processor::String UsageText(int textKind, double size, double freeSize) {
    // Free figures above the size count as a full partition: no negative used size.
    const double free = freeSize > size ? size : freeSize;
    // The last return takes whatever kind is left, so callers must pass only the four free and
    // used kinds. With size 100 and free 120, free becomes 100, used becomes 0 and the used share
    // shows "<1".
    if (textKind == TextFree)
        return Size(free);
    if (textKind == TextFreePercent)
        return Percent(free, size);
    if (textKind == TextUsed)
        return Size(size - free);
    return Percent(size - free, size);
}

// A letter before and after the pending changes: one letter where they agree, "old -> new"
// where they differ; false where the partition has neither.
bool LetterChangeText(uint16_t oldLetter, uint16_t newLetter, Processor::String& out) {
    // The out-string is not written here; the caller goes on to the base, which clears it.
    if (oldLetter == 0 && newLetter == 0)
        return false;
    if (oldLetter == newLetter) {
        out = LetterText(newLetter);
    } else {
        out = LetterText(oldLetter);
        out.append(u" -> ");
        out.append(LetterText(newLetter));
    }
    return true;
}

// A system name before and after the pending changes: the new one where the old is unknown
// or the same, "old -> new" otherwise.
Processor::String NameChangeText(const Processor::String& oldName,
                                 const Processor::String& newName) {
    // Old "sda1" and new "sda2" give "sda1 -> sda2"; with an empty old name only "sda2" is shown.
    if (oldName.isEmpty() || oldName == newName)
        return newName;
    Processor::String out = oldName;
    out.append(u" -> ");
    out.append(newName);
    return out;
}

}  // namespace

// The label column: the Sheltra area's name; under Linux naming the device name with the
// label; otherwise the label (or the type's name) with the drive letter.
void PartitionImpl::LabelText(Processor::String& out, int reserved) {
    // The type is tested before the naming mode, so this area has the same label under both.
    if (type_ == kSheltraType) {
        out = Message(kMsgSheltra);
    } else if (NamingModeIsLinux()) {
        (void)GetKindText(TextNumberLinux, out, reserved);
        // The device name may already hold a pending change, so the label follows the whole of it,
        // as in "sda1 -> sda2 (Data)". The drive letter is left out in this mode.
        if (!label_.isEmpty()) {
            out.append(u" (");
            out.append(label_);
            out.append(u')');
        }
    } else {
        if (label_.isEmpty())
            (void)GetKindText(TextTypeName, out, reserved);
        else
            out = label_;
        // Label "Data" with letter D gives "Data (D:)"; without a letter nothing is added to the
        // label or type name.
        if (letter_ != 0) {
            out.append(u" (");
            out.append(static_cast<char16_t>(letter_));
            out.append(u':');
            out.append(u')');
        }
    }
}

// A case that returns has given the final answer; one that breaks goes on to DiskSpaceImpl, which
// clears the text and returns false for the kinds that break here. Use break for a value the
// partition lacks.
bool PartitionImpl::GetKindText(int textKind, Processor::String& out, int reserved) {
    EnsureLoaded();
    switch (textKind) {
        case TextLabel:
            LabelText(out, reserved);
            return true;
        case TextKindName:
        case TextKindName + 1:
        case TextKindName + 2:
            if (noPartitionAtLoad_)
                return GetKindText(TextTypeName, out, reserved);
            // The helper's result is ignored, so the text is cleared first; otherwise old content
            // could pass for the answer if nothing is written.
            out = Processor::String();
            (void)PartitionTypeFsText(out, type_, static_cast<uint32_t>(fsCode_), &fsName_);
            return true;
        case TextNumber:
            // Number 0 means the partition has none, so the column stays empty and does not show a
            // zero.
            if (number_ == 0)
                break;
            out = Signed(number_);
            return true;
        case TextSystemName:
            out = volumeSysName_;
            return true;
        case TextLabelOnly:
            out = label_;
            return true;
        case TextLetter:
            if (letter_ == 0)
                break;
            out = Processor::String(static_cast<char16_t>(letter_));
            return true;
        case TextTypeNumber:
            out = TypeNumberText(type_);
            return true;
        case TextTypeName:
            out = Processor::String();
            PartitionTypeText(out, type_);
            return true;
        case TextFlags:
            // Only the primary role has a word; a partition in another role shows just its active
            // and hidden flags.
            out = FlagsText(role_ == kRolePrimary, active_, hidden_);
            return true;
        case TextFree:
        case TextFreePercent:
        case TextUsed:
        case TextUsedPercent:
            // Unknown free space must not reach UsageText, where it would look like a real figure.
            if (!freeKnown_)
                break;
            out = UsageText(textKind, GetSize(), GetFreeSize());
            return true;
        case TextBegin:
            out = Unsigned(start_);
            return true;
        case TextEnd:
            // The last sector belongs to the partition, hence the minus 1: start 63 and length 100
            // end at 162.
            out = Unsigned(start_ + length_ - 1);
            return true;
        case TextLetter95:
            if (!LetterChangeText(letter95Old_, letter95New_, out))
                break;
            return true;
        case TextLetter9x:
            if (!LetterChangeText(letter9xOld_, letter9xNew_, out))
                break;
            return true;
        case TextNumberNt:
            // This kind answers true even when both names are empty, while TextNumberNtNew returns
            // false for an empty new name.
            out = NameChangeText(ntOld_, ntNew_);
            return true;
        case TextNumberLinux:
            out = NameChangeText(linuxOld_, linuxNew_);
            return true;
        case TextNumberNtNew:
            if (ntNew_.isEmpty())
                break;
            out = ntNew_;
            return true;
        case TextNumberLinuxNew:
            // Without a new Linux name the first sector stands in for it, so this kind answers
            // true either way.
            if (linuxNew_.isEmpty())
                return GetKindText(TextBegin, out, reserved);
            out = linuxNew_;
            return true;
        case TextUsefulSize:
            out = Size(static_cast<double>(usefulSize_));
            return true;
        case TextPath:
            out = path_;
            return true;
        default:
            break;
    }
    // TextCapacity has no case above and gets its size here, together with the kinds that broke
    // out for lack of a value.
    return DiskSpaceImpl::GetKindText(textKind, out, reserved);
}

}  // namespace DaProcessor
