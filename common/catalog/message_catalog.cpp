/*
 * Fills the process-wide message table from the catalog file before main and answers lookups by
 * number from it. The loader opens the resource and passes a read callback to
 * read_message_catalog, which does the parsing and checking. Table entries point into one string
 * area, so that area has to live as long as the table is used.
 */
#include "common/catalog/message_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/zip/resource_archive.h"

const char16_t* message_table[kCatalogMessageCount];

const char16_t* catalog_message(uint32_t number) noexcept {
    // An entry is still null when another static initialiser asks before the catalog is loaded;
    // such a call gets the empty text, like a number out of range.
    const char16_t* text = number < kCatalogMessageCount ? message_table[number] : nullptr;
    return text ? text : u"";
}

const char* catalog_message_bytes(uint32_t number) noexcept {
    return reinterpret_cast<const char*>(catalog_message(number));
}

bool load_message_catalog(const char* fileName, const char16_t** table, uint32_t expectedCount,
                          std::unique_ptr<char16_t[]>& area, const char** reason) {
    std::unique_ptr<si_file> file(resource_file_opener(fileName));
    if (!file) {
        if (reason)
            *reason = "the file cannot be opened";
        return false;
    }
    i_file& input = *file;
    return read_message_catalog(
        [&input](void* buffer, uint32_t length) { return i_file::read_all(input, buffer, length); },
        table, expectedCount, area, reason);
}

namespace {

// Loads the program's catalog during static initialisation: every text the program shows comes
// from it, so a program without it stops here. The texts stay until the process ends.
struct CatalogStartup {
    CatalogStartup() {
        std::unique_ptr<char16_t[]> area;
        const char* reason = "unknown";
        if (!load_message_catalog("dravo.msg", message_table, kCatalogMessageCount, area,
                                  &reason)) {
            std::fprintf(stderr, "The message catalog dravo.msg cannot be loaded: %s.\n", reason);
            std::abort();
        }
        // Released from the unique_ptr so that leaving the constructor does not free the texts the
        // table points into.
        gArea = area.release();
    }
    static inline char16_t* gArea = nullptr;
};

CatalogStartup gCatalogStartup;

}  // namespace
