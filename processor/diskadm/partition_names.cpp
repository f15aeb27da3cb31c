#include "processor/diskadm/partition_names.h"

#include <unicode/unistr.h>

#include <cstring>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/number_format.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

namespace {

// The save stack's frame marker: saved and restored in place of an id.
constexpr uint32_t kStackMark = 172;

// The naming mode in which the computer names its partitions as Linux does.
constexpr uint64_t kLinuxNaming = 3;
constexpr uint64_t kNoNumber = 0xFFFF;

constexpr uint32_t kMsgUnknownResizeError = 2033;

// The locale's number format GetPartitionName writes its numbers with, made on first use.
Processor::NumberFormat& NameNumberFormat() {
    static const std::unique_ptr<Processor::NumberFormat> format(
        Processor::NumberFormat::Create(Processor::kFormatLocale));
    return *format;
}

void AppendNumber(Processor::String& out, Processor::NumberFormat& format, uint64_t value) {
    icu::UnicodeString digits;
    (void)format.Format(digits, Processor::Variant(static_cast<unsigned long long>(value)), 0);
    out.append(digits);
}

// A text property of the selection (8-bit UTF-8, owned by the layer); null or empty gives false.
bool ReadText(uint32_t id, Processor::String& out) {
    const auto* text = reinterpret_cast<const char*>(da_get_value(id));
    if (text == nullptr || *text == '\0')
        return false;
    out = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text, static_cast<int32_t>(std::strlen(text))));
    return true;
}

bool EndsInDigit(const Processor::String& text) {
    if (text.isEmpty())
        return false;
    const char16_t last = text.charAt(text.length() - 1);
    return last >= u'0' && last <= u'9';
}

// Style 2 of the current selection.
void LinuxName(Processor::String& out, uint64_t number, Processor::NumberFormat& format) {
    Processor::String name;
    if (ReadText(da::DAV_DISK_NAME_TEXT, name)) {
        // The kernel puts "p" between a disk name ending in a digit and the partition number
        // (loop0p1, nvme0n1p2), so that the two numbers stay apart.
        if (EndsInDigit(name))
            name.append(u'p');
    } else {
        const uint64_t type = da_get_value(da::DAV_DISK_BUS_KIND);
        if (type == 2 || type == 3) {
            const uint64_t host = da_get_value(da::DAV_DISK_ADDRESS_MAJOR);
            const uint64_t bus = da_get_value(da::DAV_DISK_ADDRESS_MINOR);
            const uint64_t target = da_get_value(da::DAV_DISK_ADDRESS_UNIT);
            name = Processor::String(u"hd");
            if (host == 0 && bus < 2 && target < 2)
                name.append(static_cast<char16_t>(u'a' + 2 * bus + target));
            else
                name.append(u'?');
        } else {
            name = Processor::String(u"sd?");
        }
    }
    AppendNumber(name, format, number);
    out = name;
}

bool DeviceNameOfSelection(Processor::String& out, int style) {
    const uint64_t mode = da_get_value(da::DAV_COMPUTER_VALUE_136);
    if (style == kNameDefault) {
        if (mode != kLinuxNaming)
            return GetPartitionName(out, 0);
        style = kNameLinux;
    }
    if (style != kNameNt && style != kNameLinux)
        return false;
    if (style == kNameLinux && mode == kLinuxNaming && ReadText(da::DAV_PART_LABEL_TEXT, out))
        return true;
    const uint64_t number = da_get_value(da::DAV_PART_SCHEME_NUMBER);
    if (number == 0 || number == kNoNumber)
        return true;
    const std::unique_ptr<Processor::NumberFormat> format(
        Processor::NumberFormat::Create(Processor::kFormatLocale));
    if (style == kNameLinux) {
        LinuxName(out, number, *format);
        return true;
    }
    Processor::String name(u"d(");
    if (da_get_value(da::DAV_DISK_BIOS_VISIBLE) != 0)
        AppendNumber(name, *format, da_get_value(da::DAV_DISK_BIOS_NUMBER) - 0x80);
    else
        name.append(u'?');
    name.append(u")p(");
    AppendNumber(name, *format, number);
    name.append(u')');
    out = name;
    return true;
}

struct ErrorMessage {
    uint32_t code;
    uint32_t message;
};

constexpr ErrorMessage kErrorMessages[] = {
    {0x70002, 2027}, {0x70003, 2028}, {0x70004, 2037}, {0x70005, 2024}, {0x70006, 2025},
    {0x70007, 2019}, {0x70008, 2029}, {0x70009, 2031}, {0x7000A, 2035}, {0x7000B, 2009},
    {0x7000E, 2008}, {0x7000F, 2023}, {0x70010, 2034}, {0x70012, 2013}, {0x70013, 2020},
    {0x70014, 2021}, {0x70015, 2018}, {0x70016, 2007}, {0x70017, 2014}, {0x70018, 2015},
    {0x70019, 2010}, {0x7001A, 2022}, {0x7001B, 2006}, {0x7001C, 2017}, {0x7001D, 2016},
    {0x7001E, 2032}, {0x7001F, 2036}, {0x70020, 2011}, {0x70021, 2030}, {0x70022, 2005},
    {0x70023, 2004}, {0x70024, 2026}, {0x70025, 2012},
};

// The journaling state of each saved frame, innermost last: the frames nest as the layer's save
// stack does, and the layer is used by one thread at a time.
std::vector<uint64_t>& JournalStates() {
    static std::vector<uint64_t> states;
    return states;
}

}  // namespace

// Names and texts are read while the layer may journal the user's commands (a wizard's step, a
// replay of the journal for an undo or a rebuild): journaling is off while a frame is saved, so
// that neither the saving, the selection made for the reading nor the restoring is recorded as
// if the user had chosen it; a replay would apply the later commands to that selection.
void DaSelectionGuard::Save() {
    JournalStates().push_back(da_get_value(da::DAV_MODEL_ONLY));
    (void)da_set_value(da::DAC_MODEL_ONLY, 1);
    (void)da_set_value(da::DAC_SAVE, kStackMark);
    if (da_get_value(da::DAV_COMPUTER_IS_ARCHIVE) != 0)
        (void)da_set_value(da::DAC_SAVE, da::DAV_ARCHIVE_DISK_INDEX);
    for (const uint32_t id :
         {da::DAV_COMPUTER_ID, da::DAV_DISK_ID, da::DAV_OPT_166, da::DAV_PART_CURSOR,
          da::DAV_HOLDER_COPY_VIEW, da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX})
        (void)da_set_value(da::DAC_SAVE, id);
}

void DaSelectionGuard::Restore() {
    (void)da_set_value(da::DAC_RESTORE, kStackMark);
    std::vector<uint64_t>& states = JournalStates();
    if (!states.empty()) {
        (void)da_set_value(da::DAC_MODEL_ONLY, states.back());
        states.pop_back();
    }
}

std::unique_ptr<DaSelectionGuard> DaSelectionGuard::Select(uint32_t partitionId) {
    if (partitionId == 0)
        return nullptr;
    auto guard = std::make_unique<DaSelectionGuard>();
    (void)da_set_value(da::DAC_SELECT_PARTITION, partitionId);
    return guard;
}

char16_t GetPartitionLetter(uint32_t partitionId) {
    const auto guard = DaSelectionGuard::Select(partitionId);
    const uint64_t letter = da_get_value(da::DAV_PART_LETTER);
    return letter >= u'A' && letter <= u'Z' ? static_cast<char16_t>(letter) : 0;
}

bool GetPartitionName(Processor::String& out, uint32_t partitionId) {
    const auto guard = DaSelectionGuard::Select(partitionId);
    if (da_get_value(da::DAV_COMPUTER_VALUE_136) == kLinuxNaming)
        return GetPartitionDeviceName(out, kNameLinux, 0);
    const char16_t letter = GetPartitionLetter(0);
    if (letter != 0) {
        out = Processor::String();
        out.append(letter).append(u':');
        return true;
    }
    Processor::NumberFormat& format = NameNumberFormat();
    Processor::String name;
    AppendNumber(name, format, da_get_value(da::DAV_DISK_CHAIN_LENGTH));
    name.append(u'-');
    AppendNumber(name, format, da_get_value(da::DAV_PART_SCHEME_NUMBER));
    out = name;
    return true;
}

bool GetPartitionDeviceName(Processor::String& out, int style, uint32_t partitionId) {
    const auto guard = DaSelectionGuard::Select(partitionId);
    return DeviceNameOfSelection(out, style);
}

int32_t GetErrorText(Processor::String& out, const Common::Error& error) {
    if (error.IsEmpty()) {
        out = Processor::String();
        return 0;
    }
    const UString own = error.GetMessage();
    return GetErrorText(out, error.GetCode(), own.c_str());
}

int32_t GetErrorText(Processor::String& out, uint32_t code, const char16_t* own) {
    out = Processor::String();
    if (code == 0)
        return 0;
    for (const ErrorMessage& entry : kErrorMessages) {
        if (entry.code == code) {
            out = Processor::String(Processor::CatalogText(entry.message));
            return out.length();
        }
    }
    if (own != nullptr && *own != 0)
        out = Processor::String(own);
    else
        out = Processor::String(Processor::CatalogText(kMsgUnknownResizeError));
    return out.length();
}

void ReleasePartitionLocks() {
    (void)da_set_value(da::DAC_END_EDIT, 0);
    (void)da_set_value(da::DAC_TAKE_VOLUME, 0);
    (void)da_set_value(da::DAC_TAKE_DISK_TABLE_VOLUME, 0);
}

}  // namespace DaProcessor
