/*
 * Writes text paths for the computer, its disks and their partitions, and finds the object that a
 * path names. A path looks like \local\hd_sign(0012ABCD)\part_type(07)num(1), one component per
 * level. The writers take the first identifier that is available, with a position in a list as the
 * last resort. The lookups split the path, parse a component with component_reader and search the
 * disks or partitions for it, reporting an uncertain match through the approximate flag. Writers
 * and lookups share keywords and number formats, so a change to one side needs the same change on
 * the other.
 */
#include "disk_admin/paths/object_path.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/partition_types.h"

namespace {

// Four groups of 4 bytes, which is also the length of a volume GUID.
constexpr uint32_t kMaxSerialBytes = 16;

struct serial_bytes {
    uint8_t bytes[kMaxSerialBytes] = {};
    uint32_t size = 0;
};

// Widens byte by byte without decoding, which suits the plain ASCII text built here. The cast to
// unsigned char prevents sign extension.
std::unique_ptr<char16_t[]> wide(const std::string& text) {
    auto result = std::make_unique<char16_t[]>(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<unsigned char>(text[i]);
    result[text.size()] = 0;
    return result;
}

// Reads the low byte first on any machine, and put_word is its inverse: bytes 78 56 34 12 are
// written as (12345678) and read back in the same order.
uint32_t word_at(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void put_word(uint8_t* bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

// Bytes after the last whole group of four are left out.
std::string groups(const uint8_t* bytes, uint32_t size) {
    std::string text;
    char group[16];
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        std::snprintf(group, sizeof group, "(%08" PRIX32 ")", word_at(bytes + at));
        text += group;
    }
    return text;
}

// The serial of the holder's file system, when it has one (a code with serial bytes, not all
// of them zero).
bool fs_serial(const holder& h, serial_bytes* serial) {
    const virt_fs* fs = holder_fs(h);
    if (fs == nullptr || fs->params.fsType <= 0)
        return false;
    const uint32_t size = da_fs_serial_size(static_cast<uint32_t>(fs->params.fsType));
    // A larger serial would overrun the fixed buffer, so it counts as none.
    if (size == 0 || size > kMaxSerialBytes)
        return false;
    bool any = false;
    for (uint32_t i = 0; i < size; ++i)
        any = any || fs->params.volumeId[i] != 0;
    if (!any)
        return false;
    std::memcpy(serial->bytes, fs->params.volumeId, size);
    serial->size = size;
    return true;
}

bool is_volume_disk(const stddisk& disk) {
    return disk.computer() != nullptr && disk.computer()->volume_disk() == &disk;
}

// The given bytes match when the serial has as many, or more and 4 were given, and its first
// bytes equal them.
bool serial_matches(const holder& h, const serial_bytes& given) {
    serial_bytes own;
    if (!fs_serial(h, &own))
        return false;
    // An 8-byte serial can thus be found by its first 4 bytes, but a 4-byte one never by 8.
    if (own.size != given.size && !(own.size > given.size && given.size == 4))
        return false;
    return std::memcmp(own.bytes, given.bytes, given.size) == 0;
}

// The components of a path, split at the backslashes; the text before the first one is none.
std::vector<std::string> components_of(const char16_t* path) {
    std::vector<std::string> parts;
    if (path == nullptr)
        return parts;
    const char16_t* p = path;
    while (*p != 0 && *p != u'\\')
        ++p;
    while (*p == u'\\') {
        ++p;
        std::string part;
        int depth = 0;
        for (; *p != 0 && *p != u'\\'; ++p) {
            const char16_t c = *p;
            // Characters beyond 8 bits are no part of any keyword or number.
            const char narrow = c < 0x80 ? static_cast<char>(c) : '?';
            // Case is folded only outside parentheses, so keywords match in either case while
            // values keep their spelling. Hexadecimal digits are folded later, when they are
            // parsed.
            if (narrow == '(')
                ++depth;
            else if (narrow == ')' && depth > 0)
                --depth;
            part += depth == 0 ? static_cast<char>(std::tolower(static_cast<unsigned char>(narrow)))
                               : narrow;
        }
        parts.push_back(part);
    }
    return parts;
}

// A reader of one component.
class component_reader {
public:
    // Keeps a reference, so the text must outlive the reader. A call that fails leaves the
    // position unchanged, which lets callers try one keyword after another.
    explicit component_reader(const std::string& text) : text_(text) {}
    bool keyword(const char* word) {
        const size_t n = std::strlen(word);
        if (text_.compare(at_, n, word) != 0)
            return false;
        at_ += n;
        return true;
    }
    bool at_end() const { return at_ == text_.size(); }
    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    // "(" and 1 to max_digits hexadecimal digits and ")".
    bool hex(uint32_t max_digits, uint32_t* value) {
        uint64_t result = 0;
        if (!parenthesised(16, max_digits, &result))
            return false;
        *value = static_cast<uint32_t>(result);
        return true;
    }
    // "(" and decimal digits that fit 64 bits and ")".
    bool number(uint64_t* value) { return parenthesised(10, 20, value); }
    // Up to four groups of a serial.
    bool serial(serial_bytes* serial) {
        serial->size = 0;
        uint32_t word = 0;
        // Stops at the first group that does not parse and leaves it, or a fifth group, unread;
        // the caller's next keyword or at_end check then rejects the text. Groups may be short:
        // (1) reads as 00000001.
        while (serial->size < kMaxSerialBytes && peek('(') && hex(8, &word)) {
            put_word(serial->bytes + serial->size, word);
            serial->size += 4;
        }
        return serial->size != 0;
    }

private:
    // "(" and 1 to max_digits digits of the base whose value fits 64 bits, and ")".
    bool parenthesised(uint32_t base, uint32_t max_digits, uint64_t* value) {
        size_t p = at_;
        if (p >= text_.size() || text_[p] != '(')
            return false;
        ++p;
        uint64_t result = 0;
        uint32_t digits = 0;
        for (; p < text_.size(); ++p) {
            const int c = std::tolower(static_cast<unsigned char>(text_[p]));
            const bool decimal = c >= '0' && c <= '9';
            if (!decimal && !(base == 16 && c >= 'a' && c <= 'f'))
                break;
            const uint64_t digit = static_cast<uint64_t>(decimal ? c - '0' : c - 'a' + 10);
            // Tests before multiplying, so the value cannot wrap: 18446744073709551615 is accepted
            // and 18446744073709551616 refused. Leading zeros count towards max_digits.
            if (++digits > max_digits || result > (UINT64_MAX - digit) / base)
                return false;
            result = result * base + digit;
        }
        if (digits == 0 || p >= text_.size() || text_[p] != ')')
            return false;
        at_ = p + 1;
        *value = result;
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// The disk's partitions in list order.
template <typename F>
void for_each_volume(const stddisk& disk, F&& f) {
    // The callback returns true to go on and false to stop; holders that are not volumes are
    // skipped.
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() && !f(*h))
            return;
    }
}

}  // namespace

std::unique_ptr<char16_t[]> da_computer_path() {
    return wide("\\local");
}

namespace {

std::string disk_text(const stddisk& disk) {
    std::string text = "\\local\\hd_";
    if (is_volume_disk(disk))
        return text + "ev";
    char buffer[32];
    // A signature of 0 counts as none, and the search goes on to a file-system serial.
    if (const uint32_t signature = disk.nt_disk_signature(); signature != 0) {
        std::snprintf(buffer, sizeof buffer, "sign(%08" PRIX32 ")", signature);
        return text + buffer;
    }
    serial_bytes serial;
    bool found = false;
    // The first partition with a serial stands for the whole disk, while the lookup accepts a
    // match on any of its partitions.
    for_each_volume(disk, [&](const holder& h) {
        found = fs_serial(h, &serial);
        return !found;
    });
    if (found)
        return text + "partsn" + groups(serial.bytes, serial.size);
    // The lookup takes this number as a place in the computer's disk list, counted from 1.
    std::snprintf(buffer, sizeof buffer, "num(%" PRIu32 ")", disk.chain_length());
    return text + buffer;
}

}  // namespace

std::unique_ptr<char16_t[]> da_disk_path(const stddisk& disk) {
    return wide(disk_text(disk));
}

// Returns null for a holder that is no volume or has no disk. The forms are tried in order: GUID
// on the volume disk, serial with start sector, then type with place.
std::unique_ptr<char16_t[]> da_partition_path(const holder& h) {
    const stddisk* disk = h.disk();
    if (!h.is_volume() || disk == nullptr)
        return nullptr;
    std::string text = disk_text(*disk);
    char buffer[64];
    if (const uint8_t* guid = h.volume_guid(); guid != nullptr && is_volume_disk(*disk))
        return wide(text + "\\vol_guid" + groups(guid, 16));
    // Partitions can share a serial, so the start sector is added to tell them apart.
    if (serial_bytes serial; fs_serial(h, &serial)) {
        std::snprintf(buffer, sizeof buffer, "start(%" PRIu64 ")", h.start());
        return wide(text + "\\part_sn" + groups(serial.bytes, serial.size) + buffer);
    }
    // Counts the partitions of the same type family up to and including h. Among three whose
    // families are A, B and A, the last gets place 2.
    uint32_t place = 0;
    for_each_volume(*disk, [&](const holder& other) {
        if (same_fs_family(other.type(), h.type()))
            ++place;
        return &other != &h;
    });
    std::snprintf(buffer, sizeof buffer, "\\part_type(%02" PRIX32 ")num(%" PRIu32 ")",
                  h.type() & 0xFF, place);
    return wide(text + buffer);
}

// Components count from 1. On failure the component is left untouched and more is false; otherwise
// more tells whether further components follow.
bool da_path_component(const char16_t* path, uint32_t n, std::string* component, bool* more) {
    const std::vector<std::string> parts = components_of(path);
    if (more != nullptr)
        *more = false;
    if (n == 0 || n > parts.size())
        return false;
    *component = parts[n - 1];
    if (more != nullptr)
        *more = n < parts.size();
    return true;
}

da_computer* da_computer_of_path(const char16_t* path) {
    std::string part;
    if (!da_path_component(path, 1, &part, nullptr) || part != "local")
        return nullptr;
    return da_local_computer();
}

// Returns null when the component is malformed, has trailing text or matches no disk. The first
// path component is not looked at here.
stddisk* da_disk_of_path(da_computer* computer, const char16_t* path, bool* more,
                         bool* approximate) {
    if (approximate != nullptr)
        *approximate = false;
    std::string part;
    if (computer == nullptr || !da_path_component(path, 2, &part, more))
        return nullptr;
    component_reader reader(part);
    if (!reader.keyword("hd_"))
        return nullptr;
    if (reader.keyword("ev"))
        return reader.at_end() ? computer->volume_disk() : nullptr;
    uint32_t signature = 0;
    if (reader.keyword("sign")) {
        if (!reader.hex(8, &signature) || !reader.at_end())
            return nullptr;
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (!is_volume_disk(*disk) && disk->nt_disk_signature() == signature)
                return disk;
        }
        return nullptr;
    }
    serial_bytes serial;
    if (reader.keyword("partsn")) {
        if (!reader.serial(&serial) || !reader.at_end())
            return nullptr;
        stddisk* found = nullptr;
        // The first matching disk is the result; the search goes on only to learn whether a second
        // one matches, which makes the answer approximate.
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            bool matches = false;
            for_each_volume(*disk, [&](const holder& h) {
                matches = serial_matches(h, serial);
                return !matches;
            });
            if (!matches)
                continue;
            if (found == nullptr) {
                found = disk;
            } else {
                if (approximate != nullptr)
                    *approximate = true;
                break;
            }
        }
        return found;
    }
    uint64_t place = 0;
    if (reader.keyword("num")) {
        if (!reader.number(&place) || !reader.at_end() || place == 0)
            return nullptr;
        uint64_t n = 0;
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (++n == place) {
                // A disk found by position alone is always reported as approximate, because
                // nothing in the path confirms its identity.
                if (approximate != nullptr)
                    *approximate = true;
                return disk;
            }
        }
    }
    return nullptr;
}

holder* da_holder_of_path(da_computer* computer, const char16_t* path, bool* more,
                          bool* approximate) {
    if (approximate != nullptr)
        *approximate = false;
    // A computer that is passed in is used as it is; only without one does the first path
    // component choose it.
    if (computer == nullptr)
        computer = da_computer_of_path(path);
    // Kept apart from the caller's flag, which is set only once a holder is found. If the disk is
    // not found, more is not written.
    bool disk_approximate = false;
    stddisk* disk = da_disk_of_path(computer, path, nullptr, &disk_approximate);
    std::string part;
    if (disk == nullptr || !da_path_component(path, 3, &part, more))
        return nullptr;
    component_reader reader(part);
    holder* found = nullptr;
    bool rough = false;
    serial_bytes serial;
    if (reader.keyword("vol_guid")) {
        if (!reader.serial(&serial) || serial.size != 16 || !reader.at_end())
            return nullptr;
        for_each_volume(*disk, [&](holder& h) {
            const uint8_t* guid = h.volume_guid();
            if (guid != nullptr && std::memcmp(guid, serial.bytes, 16) == 0)
                found = &h;
            return found == nullptr;
        });
    } else if (reader.keyword("part_sn")) {
        uint64_t start = 0;
        if (!reader.serial(&serial) || !reader.keyword("start") || !reader.number(&start) ||
            !reader.at_end())
            return nullptr;
        // An exact start ends the search. Otherwise the last partition with the serial is taken,
        // and the match is rough if there were several: with the serial at 2048 and 8192,
        // start(4096) gives the one at 8192 as approximate. A single partition with the serial is
        // accepted at any start.
        holder* last_match = nullptr;
        uint32_t matches = 0;
        for_each_volume(*disk, [&](holder& h) {
            if (!serial_matches(h, serial))
                return true;
            ++matches;
            last_match = &h;
            if (h.start() == start)
                found = &h;
            return found == nullptr;
        });
        if (found == nullptr) {
            found = last_match;
            rough = matches > 1;
        }
    } else if (reader.keyword("part_type")) {
        uint32_t type = 0;
        uint64_t place = 0;
        if (!reader.hex(2, &type) || !reader.keyword("num") || !reader.number(&place) ||
            !reader.at_end() || place == 0)
            return nullptr;
        // Counts the way da_partition_path does: the place advances only on partitions of the same
        // type family, so num(2) skips the other families in between.
        uint64_t n = 0;
        for_each_volume(*disk, [&](holder& h) {
            if (same_fs_family(h.type(), type) && ++n == place)
                found = &h;
            return found == nullptr;
        });
    }
    // A partition matched exactly is still approximate if its disk was.
    if (found != nullptr && approximate != nullptr)
        *approximate = rough || disk_approximate;
    return found;
}
