/*
 * Parses a catalog in file order through the caller's read function: header, offset table, string
 * area. Every check runs on local data before the first write to the caller's table, so a refused
 * catalog changes neither table nor area. On success the table points into the string area, whose
 * ownership passes to the caller and which must outlive the table's use.
 */
#include <cstring>
#include <new>
#include <vector>

#include "common/catalog/message_catalog.h"

using namespace catalog_format;

bool read_message_catalog(const CatalogReadAll& readAll, const char16_t** table,
                          uint32_t expectedCount, std::unique_ptr<char16_t[]>& area,
                          const char** reason) {
    // Binding to a local when no reason is wanted lets each failure below assign without a null
    // check.
    const char* unused = nullptr;
    const char*& why = reason ? *reason : unused;
    Header header;
    if (!readAll(&header, sizeof header)) {
        why = "the file is shorter than its header";
        return false;
    }
    uint32_t count = GetLe32(header.count);
    uint32_t size = GetLe32(header.size);
    if (count != expectedCount) {
        why = "the file holds another number of messages";
        return false;
    }
    // The count already equals expectedCount here, so a damaged header cannot inflate this
    // allocation.
    std::vector<uint8_t> offsets(static_cast<size_t>(count) * 4);
    if (!offsets.empty() && !readAll(offsets.data(), static_cast<uint32_t>(offsets.size()))) {
        why = "the offset table is cut short";
        return false;
    }
    // At least one whole unit is required, which also keeps size / 2 - 1 below from wrapping.
    if (size < 2 || size % 2 != 0 || size > kMaxAreaSize) {
        why = "the size of the string area is invalid";
        return false;
    }
    std::unique_ptr<char16_t[]> strings(new (std::nothrow) char16_t[size / 2]);
    if (!strings) {
        why = "not enough memory for the string area";
        return false;
    }
    if (!readAll(strings.get(), size)) {
        why = "the string area is cut short";
        return false;
    }
    // The last unit must be 0: then every text that starts at an even offset inside the area
    // ends inside it. The units are little-endian on disk; 0 is 0 either way.
    if (strings[size / 2 - 1] != 0) {
        why = "the string area does not end with a terminator";
        return false;
    }
    // A pass of its own before any entry is stored: a bad last offset would otherwise leave the
    // table half replaced.
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t offset = GetLe32(&offsets[static_cast<size_t>(n) * 4]);
        if (offset >= size || offset % 2 != 0) {
            why = "a message offset lies outside the string area";
            return false;
        }
    }
    for (uint32_t n = 0; n < count; ++n) {
        // Offsets count bytes and the pointer counts units, so offset 8 is unit 4.
        table[n] = strings.get() + GetLe32(&offsets[static_cast<size_t>(n) * 4]) / 2;
    }
    // Moving the pointer leaves the array where it is, so the entries just stored stay valid.
    area = std::move(strings);
    return true;
}
