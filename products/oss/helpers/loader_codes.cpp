#include "products/oss/helpers/loader_codes.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "products/oss/helpers/oss_text.h"
#include "products/oss/helpers/pe_version.h"

namespace oss {

namespace {

struct loader_name {
    std::string_view text;
    int code;
};

// The search order matters: a sector naming several loaders gets the first of this list.
constexpr loader_name kFatLoaders[] = {
    {"IO      SYSMSDOS   SYS", kLoaderMsDos},
    {"PTSBIO  SYS", kLoaderPtsBio},
    {"KERNEL  SYS", kLoaderKernelSys},
    {"PTSDOS  SYS", kLoaderPtsDos},
    {"$LDR$      ", kLoaderLdr},
    {"NTLDR      ", kLoaderNtldr},
    {"BOOTMGR    ", kLoaderBootmgr},
    {"IBMBIO  COM", kLoaderIbmBio},
    {"OS2BOOT", kLoaderOs2Boot},
    {"F11     SYS", kLoaderF11},
    {"TORVLAN SYS", kLoaderTorvlan},
};

// The part [offset, offset + length) of the sector, cut to what the span holds.
std::span<const uint8_t> area(std::span<const uint8_t> sector, size_t offset, size_t length) {
    if (offset >= sector.size())
        return {};
    return sector.subspan(offset, std::min(length, sector.size() - offset));
}

bool contains(std::span<const uint8_t> where, std::string_view what) {
    auto begin = reinterpret_cast<const char*>(where.data());
    std::string_view hay(begin, where.size());
    return hay.find(what) != std::string_view::npos;
}

int fat_code_in(std::span<const uint8_t> code) {
    for (const loader_name& l : kFatLoaders)
        if (contains(code, l.text))
            return l.code;
    return kLoaderOtherFat;
}

}  // namespace

int fat_loader_code(std::span<const uint8_t> bootSector) {
    return fat_code_in(area(bootSector, 62, 448));
}

int fat32_loader_code(std::span<const uint8_t> bootSector) {
    return fat_code_in(area(bootSector, 90, 420));
}

int ntfs_loader_code(std::span<const uint8_t> bootSector) {
    std::span<const uint8_t> code = area(bootSector, 80, 430);
    using namespace std::string_view_literals;
    if (contains(code, "$\0L\0D\0R\0$\0"sv))
        return kLoaderLdr;
    if (contains(code, "NTLDR "))
        return kLoaderNtldr;
    if (contains(code, "BOOTMGR "))
        return kLoaderBootmgr;
    return kLoaderTorvlan;
}

int other_loader_code(std::span<const uint8_t> bootSector) {
    return contains(bootSector, "TORVLAN SYS") ? kLoaderTorvlan : kLoaderOther;
}

char ntldr_version(rio_dir* root) {
    std::string bytes;
    if (!read_dir_file(root, u"ntldr", bytes) || bytes.empty())
        return 0;
    constexpr std::string_view kMark = "OS Loader V";
    int64_t at = find_nocase(bytes, kMark, 0);
    if (at < 0 || static_cast<size_t>(at) + kMark.size() >= bytes.size())
        return 0;
    return bytes[static_cast<size_t>(at) + kMark.size()];
}

bool ntoskrnl_version(rio_dir* dir, const UString& systemDir, uint32_t& major, uint32_t& minor) {
    UString path = systemDir + u"\\system32\\ntoskrnl.exe";
    return pe_file_version(dir, path.c_str(), major, minor);
}

}  // namespace oss
