// Short and long names of FAT directory entries.
#include "file/filesys/fat/fat_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file/file_object.h"
#include "file/filesys/fat/fat_codepage.h"

namespace {

// Turns long names into unique 8.3 names and back, and reads and rewrites the entries that hold
// them. MakeBasisName squeezes a name into 11 bytes and notes where a tail may start;
// MakeUniqueShortName adds the tail, testing candidates against the directory with PickTailDigit.
// A long name belongs to its short entry only through ShortNameChecksum: ReadLongName rejects
// parts with another checksum, so WriteShortName updates them with the short name. SetShortName
// joins these steps and may have to rename a second entry.
constexpr uint64_t kForbiddenTag = 0x4641540200000001ull;
constexpr uint64_t kNoTailTag = 0x4641540200000002ull;
constexpr uint64_t kNot83Tag = 0x4641540200000003ull;
constexpr uint64_t kNoLongNameTag = 0x4641540200000004ull;
constexpr uint64_t kExactLongNameTag = 0x4641540200000005ull;
constexpr uint64_t kOtherNoLongNameTag = 0x4641540200000006ull;
constexpr uint64_t kOtherExactTag = 0x4641540200000007ull;

// Attempts at a random tail before a directory is taken as holding every one of them.
constexpr uint32_t kTailAttempts = 0x40000;

// The range test comes first because strchr also matches the terminating zero of its string.
// Replaced relies on this too, as it sees only bytes that passed here.
bool Forbidden(uint8_t byte) {
    return byte < 0x20 || std::strchr("\"*/:<>?\\|", byte) != nullptr;
}

bool Replaced(uint8_t byte) {
    return std::strchr("+,;=[]", byte) != nullptr;
}

UString Upper(const UString& text) {
    UString upper = text;
    make_upper(upper);
    return upper;
}

// Converts bytes, trims trailing blanks; false when they do not convert.
bool NamePart(const uint8_t* bytes, uint32_t length, UString& out) {
    out.clear();
    if (!FatCodePage().to_ustring(out, reinterpret_cast<const char*>(bytes), length)) {
        return false;
    }
    // Short names are padded with blanks; a field of nothing but blanks becomes an empty string.
    while (!out.empty() && out.back() == u' ') {
        out.pop_back();
    }
    return true;
}

}  // namespace

uint8_t ShortNameChecksum(const uint8_t* name) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) {
        // Rotates the sum right by one bit, then adds the byte modulo 256. For "AB" the sum is
        // 0x41, which rotates to 0xA0, and adding 0x42 gives 0xE2. Padding blanks count as well.
        sum = static_cast<uint8_t>(((sum & 1) << 7 | sum >> 1) + name[i]);
    }
    return sum;
}

bool MakeExactShortName(const UString& name, uint8_t (&out)[11]) {
    char bytes[12];
    const uint32_t length = FatCodePage().from_ustring(bytes, sizeof bytes, Upper(name));
    if (length == 0) {
        return false;
    }
    uint32_t dot = 0;
    while (dot < length && bytes[dot] != '.') {
        ++dot;
    }
    // An empty base, as in ".x", is refused here. The limit of 8 also keeps the extension pointer
    // below within the buffer when there is no dot.
    if (dot == 0 || dot > 8 || bytes[dot - 1] == ' ') {
        return false;
    }
    const uint32_t extensionLength = dot < length ? length - dot - 1 : 0;
    if (extensionLength > 3) {
        return false;
    }
    const char* extension = bytes + dot + 1;
    // The search above stopped at the first dot, so a second one shows up here: "a.b.c" leaves the
    // extension "B.C".
    if (extensionLength != 0 && (std::memchr(extension, '.', extensionLength) != nullptr ||
                                 extension[extensionLength - 1] == ' ')) {
        return false;
    }
    std::memset(out, ' ', sizeof out);
    std::memcpy(out, bytes, dot);
    std::memcpy(out + 8, extension, extensionLength);
    // A first byte of 0xE5 would mark the entry as deleted, so the name is stored with the
    // substitute byte; ShortNameToString turns it back.
    if (out[0] == FatFormat::kDeleted) {
        out[0] = FatFormat::kEscapedE5;
    }
    return true;
}

// Characters fill the base up to 8 bytes, then the extension up to 11; the last dot separates the
// two. Whatever is dropped or replaced clears exact, which later calls for a numeric tail.
void MakeBasisName(const UString& longName, BasisName& basis) {
    const UString u = Upper(longName);
    size_t separator = u.rfind(u'.');
    if (separator != UString::npos) {
        bool onlyBlanksBefore = true;
        for (size_t k = 0; k < separator; ++k) {
            if (u[k] != u' ' && u[k] != u'.') {
                onlyBlanksBefore = false;
                break;
            }
        }
        // A leading dot starts no extension: ".profile" becomes the base PROFILE, its dot skipped
        // in the loop below.
        if (onlyBlanksBefore) {
            separator = UString::npos;
        }
    }
    basis = BasisName{};
    std::memset(basis.name, ' ', sizeof basis.name);
    uint32_t count = 0;
    uint32_t limit = 8;
    const auto underscoreFirst = [&] {
        basis.name[0] = '_';
        count = 1;
        basis.exact = false;
        basis.shortTail = 1;
        basis.longTail = 1;
    };
    for (size_t k = 0; k < u.size(); ++k) {
        if (k == separator) {
            limit = 11;
            if (count < 8) {
                if (count == 0) {
                    underscoreFirst();
                }
                // The extension always starts at byte 8. This jump also ends the updates of both
                // tail positions, which stop at counts 2 and 6.
                count = 8;
            }
            continue;
        }
        if (count >= limit) {
            basis.exact = false;
            continue;
        }
        uint8_t bytes[2];
        uint32_t length = 1;
        if (u[k] < 0x80) {
            bytes[0] = static_cast<uint8_t>(u[k]);
        } else {
            basis.needsLongName = true;
            char converted[2];
            length = FatCodePage().from_ustring(converted, sizeof converted, UString(1, u[k]));
            if (length == 0) {
                bytes[0] = '_';
                length = 1;
                basis.exact = false;
            } else {
                std::memcpy(bytes, converted, length);
            }
        }
        if (Forbidden(bytes[0])) {
            throw Common::Error(kForbiddenTag, file_error::create);
        }
        if (bytes[0] == ' ' || bytes[0] == '.') {
            basis.exact = false;
            continue;
        }
        if (Replaced(bytes[0])) {
            bytes[0] = '_';
            basis.exact = false;
        }
        // A two-byte character is not split: with 7 bytes used of 8, a blank takes the last place
        // instead.
        if (count + length > limit) {
            bytes[0] = ' ';
            length = 1;
        }
        std::memcpy(basis.name + count, bytes, length);
        count += length;
        // The tail positions move only between whole characters. Six bytes leave room for "~1",
        // two for "~", four hex digits and a digit. If a two-byte character takes the count from 1
        // to 3, shortTail stays 1.
        if (count <= 2) {
            basis.shortTail = count;
        }
        if (count <= 6) {
            basis.longTail = count;
        }
    }
    if (count == 0) {
        underscoreFirst();
    }
    if (!basis.needsLongName) {
        // An exact name in lower case still needs a long name, since the basis holds only
        // capitals: "readme.txt" differs from README.TXT.
        basis.needsLongName = !basis.exact || u != longName;
    }
}

// One pass finds the digits in use: each entry's own digit is tried in the name, and a match of
// all 11 bytes marks it taken. The byte at position is scratch, so after false it holds no usable
// digit.
bool PickTailDigit(const FATDriver::FATDirectory& directory, uint8_t* name, uint32_t position,
                   uint32_t ignoredIndex) {
    bool taken[9] = {};
    for (uint32_t i = 0; i < directory.entry_count(); ++i) {
        const FatFormat::DirEntry entry = directory.GetEntry(i);
        if (entry.End()) {
            break;
        }
        if (i == ignoredIndex || !entry.Live()) {
            continue;
        }
        const uint8_t digit = entry.Name()[position];
        if (digit < '1' || digit > '9') {
            continue;
        }
        name[position] = digit;
        if (std::memcmp(name, entry.Name(), 11) == 0) {
            taken[digit - '1'] = true;
        }
    }
    for (uint32_t d = 0; d < 9; ++d) {
        if (!taken[d]) {
            name[position] = static_cast<uint8_t>('1' + d);
            return true;
        }
    }
    return false;
}

void MakeUniqueShortName(const FATDriver::FATDirectory& directory, BasisName& basis,
                         const UString& longName, uint32_t ignoredIndex) {
    MakeBasisName(longName, basis);
    // An exact basis is returned without a look at the directory; a conflict is left to the
    // caller.
    if (basis.exact) {
        return;
    }
    // With "PROGRA~1" present, "Program Filesy" gets PROGRA~2. When both positions are equal, as
    // for "a b" with 2 and 2, only the random form below is tried.
    if (basis.longTail > basis.shortTail) {
        std::memset(basis.name + basis.longTail, ' ', 8 - basis.longTail);
        basis.name[basis.longTail] = '~';
        if (PickTailDigit(directory, basis.name, basis.longTail + 1, ignoredIndex)) {
            return;
        }
    }
    // Blanks out the failed first attempt, its "~" and digit included; the extension from byte 8
    // on is kept.
    std::memset(basis.name + basis.shortTail, ' ', 8 - basis.shortTail);
    basis.name[basis.shortTail] = '~';
    for (uint32_t attempt = 0; attempt < kTailAttempts; ++attempt) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(std::rand() & 0xFFFF));
        // Copies four digits without the terminating zero, which would end up inside the name.
        std::memcpy(basis.name + basis.shortTail + 1, digits, 4);
        if (PickTailDigit(directory, basis.name, basis.shortTail + 5, ignoredIndex)) {
            return;
        }
    }
    throw Common::Error(kNoTailTag, file_error::create);
}

void ShortNameToString(const FatFormat::DirEntry& entry, UString& out) {
    out.clear();
    uint8_t name[8];
    // Works on a copy because the entry is a view of the directory's block, and undoing the escape
    // there would change the stored name.
    std::memcpy(name, entry.Name(), 8);
    if (name[0] == FatFormat::kEscapedE5) {
        name[0] = FatFormat::kDeleted;
    }
    UString base;
    UString extension;
    if (!NamePart(name, 8, base) || base.empty() || !NamePart(entry.Name() + 8, 3, extension)) {
        return;
    }
    if ((entry.CaseFlags() & FatFormat::kLowerName) != 0) {
        make_lower(base);
    }
    if ((entry.CaseFlags() & FatFormat::kLowerExtension) != 0) {
        make_lower(extension);
    }
    out = base;
    if (!extension.empty()) {
        out += u'.';
        out += extension;
    }
}

// Splits at the first dot; a single lower-case letter sets the flag of its part. "Readme.txt"
// gives 0x08 and 0x10, so the flags alone cannot bring back mixed case.
uint8_t CaseFlagsOf(const UString& longName) {
    uint8_t flags = 0;
    const size_t dot = longName.find(u'.');
    const UString base = dot == UString::npos ? longName : longName.substr(0, dot);
    if (dot != UString::npos) {
        const UString extension = longName.substr(dot + 1);
        if (extension != Upper(extension)) {
            flags |= FatFormat::kLowerExtension;
        }
    }
    if (base != Upper(base)) {
        flags |= FatFormat::kLowerName;
    }
    return flags;
}

// Long-name entries lie before their short entry in reverse order, part 1 nearest. So d is both
// the distance back and the sequence number expected there. Text is gathered only after the whole
// run has passed, so a result of 0 leaves name empty.
uint32_t FATDriver::FATDirectory::ReadLongName(uint32_t index, UString& name) const {
    name.clear();
    const uint8_t checksum = ShortNameChecksum(GetEntry(index).Name());
    uint32_t d = 1;
    for (;;) {
        // Stops before the index would fall below 0, and bounds the name at 20 parts of 13 units.
        if (d > index || d > 20) {
            return 0;
        }
        const FatFormat::DirEntry slot = GetEntry(index - d);
        const FatFormat::LongNameEntry part{slot.bytes};
        if (slot.Attributes() != FatFormat::kLongName || part.Cluster() != 0 ||
            (part.Sequence() & ~FatFormat::LongNameEntry::kLastFlag) != d ||
            part.Checksum() != checksum) {
            return 0;
        }
        if ((part.Sequence() & FatFormat::LongNameEntry::kLastFlag) != 0) {
            break;
        }
        ++d;
    }
    for (uint32_t k = 1; k <= d; ++k) {
        const FatFormat::LongNameEntry part{GetEntry(index - k).bytes};
        for (uint32_t u = 0; u < FatFormat::LongNameEntry::kUnitsPerEntry; ++u) {
            name += static_cast<char16_t>(part.Unit(u));
        }
    }
    // A name that fills its last part exactly has no terminator, and then all units are kept.
    const size_t end = name.find(u'\0');
    if (end != UString::npos) {
        name.resize(end);
    }
    return d;
}

void FATDriver::FATDirectory::WriteShortName(uint32_t first, uint32_t last, const uint8_t* raw) {
    std::memcpy(GetEntry(last).Name(), raw, 11);
    const uint8_t checksum = ShortNameChecksum(raw);
    for (uint32_t i = first; i < last; ++i) {
        GetEntry(i).bytes[FatFormat::LongNameEntry::kChecksumAt] = checksum;
    }
    MarkEntriesDirty(first, last);
}

// The refusals below are raised before the first write, so a refused request leaves both entries
// as they were.
void FATDriver::FATDirectory::SetShortName(const UString& name, const UString& shortName) {
    const uint32_t index = FindByName(name);
    uint8_t raw[11];
    if (!MakeExactShortName(shortName, raw)) {
        throw Common::Error(kNot83Tag, file_error::rename);
    }
    if (std::memcmp(GetEntry(index).Name(), raw, 11) == 0) {
        return;
    }
    UString longName;
    const uint32_t parts = ReadLongName(index, longName);
    if (parts == 0) {
        throw Common::Error(kNoLongNameTag, file_error::rename);
    }
    BasisName basis;
    MakeBasisName(longName, basis);
    // A long name that already is an 8.3 name has to keep its matching short name.
    if (basis.exact) {
        throw Common::Error(kExactLongNameTag, file_error::rename);
    }
    const uint32_t other = LookUpShortName(raw);
    BasisName renamed;
    uint32_t otherParts = 0;
    if (other != kNotFound) {
        UString otherLong;
        otherParts = ReadLongName(other, otherLong);
        if (otherParts == 0) {
            throw Common::Error(kOtherNoLongNameTag, file_error::exists);
        }
        // Ignoring this entry, the other may take its old name; the requested one counts as
        // taken, since the other entry still carries it.
        MakeUniqueShortName(*this, renamed, otherLong, index);
        if (renamed.exact) {
            throw Common::Error(kOtherExactTag, file_error::exists);
        }
        PrepareModify();
        // The other entry moves away first, so that at no time two entries carry the requested
        // name.
        WriteShortName(other - otherParts, other, renamed.name);
    }
    PrepareModify();
    WriteShortName(index - parts, index, raw);
}
