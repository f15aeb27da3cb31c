#include "processor/diskadm/partition_names.h"

#include <unicode/unistr.h>

#include <cstring>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/number_format.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

namespace {

// Ids of the numeric-id interface used here.
constexpr uint32_t kComputerArchive = 6;
constexpr uint32_t kArchiveItemFilter = 38;
constexpr uint32_t kComputer = 41;
constexpr uint32_t kCurDisk = 49;
constexpr uint32_t kDiskBiosNumber = 50;
constexpr uint32_t kDiskNumber = 51;
constexpr uint32_t kHolder = 60;
constexpr uint32_t kSelectId = 61;
constexpr uint32_t kLetter = 64;
constexpr uint32_t kPop = 74;
constexpr uint32_t kPush = 75;
constexpr uint32_t kNamingMode = 136;
constexpr uint32_t kFlush = 16;
constexpr uint32_t kLockVolume = 149;
constexpr uint32_t kLockStructure = 151;
constexpr uint32_t kOriginal = 158;
constexpr uint32_t kSortDisk = 166;
constexpr uint32_t kSortLetters = 167;
constexpr uint32_t kSortNumbers = 170;
constexpr uint32_t kStackMark = 172;
constexpr uint32_t kNoJournal = 175;
constexpr uint32_t kDiskHasBiosNumber = 222;
constexpr uint32_t kDiskInterface = 224;
constexpr uint32_t kDiskHost = 225;
constexpr uint32_t kDiskBus = 226;
constexpr uint32_t kDiskTarget = 227;
constexpr uint32_t kDiskSysName = 241;
constexpr uint32_t kNumber = 293;
constexpr uint32_t kVolumeSysName = 321;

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
    out = icu::UnicodeString::fromUTF8(icu::StringPiece(text, static_cast<int32_t>(std::strlen(text))));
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
    if (ReadText(kDiskSysName, name)) {
        // The kernel puts "p" between a disk name ending in a digit and the partition number
        // (loop0p1, nvme0n1p2), so that the two numbers stay apart.
        if (EndsInDigit(name))
            name.append(u'p');
    } else {
        const uint64_t type = da_get_value(kDiskInterface);
        if (type == 2 || type == 3) {
            const uint64_t host = da_get_value(kDiskHost);
            const uint64_t bus = da_get_value(kDiskBus);
            const uint64_t target = da_get_value(kDiskTarget);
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
    const uint64_t mode = da_get_value(kNamingMode);
    if (style == kNameDefault) {
        if (mode != kLinuxNaming)
            return GetPartitionName(out, 0);
        style = kNameLinux;
    }
    if (style != kNameNt && style != kNameLinux)
        return false;
    if (style == kNameLinux && mode == kLinuxNaming && ReadText(kVolumeSysName, out))
        return true;
    const uint64_t number = da_get_value(kNumber);
    if (number == 0 || number == kNoNumber)
        return true;
    const std::unique_ptr<Processor::NumberFormat> format(
        Processor::NumberFormat::Create(Processor::kFormatLocale));
    if (style == kNameLinux) {
        LinuxName(out, number, *format);
        return true;
    }
    Processor::String name(u"d(");
    if (da_get_value(kDiskHasBiosNumber) != 0)
        AppendNumber(name, *format, da_get_value(kDiskBiosNumber) - 0x80);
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
    JournalStates().push_back(da_get_value(kNoJournal));
    (void)da_set_value(kNoJournal, 1);
    (void)da_set_value(kPush, kStackMark);
    if (da_get_value(kComputerArchive) != 0)
        (void)da_set_value(kPush, kArchiveItemFilter);
    for (const uint32_t id : {kComputer, kCurDisk, kSortDisk, kHolder, kOriginal, kSortNumbers,
                              kSortLetters})
        (void)da_set_value(kPush, id);
}

void DaSelectionGuard::Restore() {
    (void)da_set_value(kPop, kStackMark);
    std::vector<uint64_t>& states = JournalStates();
    if (!states.empty()) {
        (void)da_set_value(kNoJournal, states.back());
        states.pop_back();
    }
}

std::unique_ptr<DaSelectionGuard> DaSelectionGuard::Select(uint32_t partitionId) {
    if (partitionId == 0)
        return nullptr;
    auto guard = std::make_unique<DaSelectionGuard>();
    (void)da_set_value(kSelectId, partitionId);
    return guard;
}

char16_t GetPartitionLetter(uint32_t partitionId) {
    const auto guard = DaSelectionGuard::Select(partitionId);
    const uint64_t letter = da_get_value(kLetter);
    return letter >= u'A' && letter <= u'Z' ? static_cast<char16_t>(letter) : 0;
}

bool GetPartitionName(Processor::String& out, uint32_t partitionId) {
    const auto guard = DaSelectionGuard::Select(partitionId);
    if (da_get_value(kNamingMode) == kLinuxNaming)
        return GetPartitionDeviceName(out, kNameLinux, 0);
    const char16_t letter = GetPartitionLetter(0);
    if (letter != 0) {
        out = Processor::String();
        out.append(letter).append(u':');
        return true;
    }
    Processor::NumberFormat& format = NameNumberFormat();
    Processor::String name;
    AppendNumber(name, format, da_get_value(kDiskNumber));
    name.append(u'-');
    AppendNumber(name, format, da_get_value(kNumber));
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
    (void)da_set_value(kFlush, 0);
    (void)da_set_value(kLockVolume, 0);
    (void)da_set_value(kLockStructure, 0);
}

}  // namespace DaProcessor
