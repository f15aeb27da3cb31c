// The message catalog: every text the program shows is addressed by its number (0 to 2399) in
// "dravo.msg", loaded during static initialisation; a catalog that cannot be loaded stops the
// program before main.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/catalog/catalog_format.h"

inline constexpr uint32_t kCatalogMessageCount = catalog_format::kMessageCount;

// The process-wide table: entry n is the NUL-terminated UTF-16 text of message n.
extern const char16_t* message_table[kCatalogMessageCount];

// The text of message n; the empty text for a number outside the catalog.
[[nodiscard]] const char16_t* catalog_message(uint32_t number) noexcept;
// An entry that the catalog stores as 8-bit text (the code-page names, the locale record).
[[nodiscard]] const char* catalog_message_bytes(uint32_t number) noexcept;

// Reads exactly the asked number of bytes or fails.
using CatalogReadAll = std::function<bool(void* buffer, uint32_t length)>;

// Reads a catalog of expectedCount messages through readAll into table and area. Every offset
// is checked against the string area, which must end with a 0 unit, so no text can reach past
// it. On failure reason (when given) names what was wrong and table is left untouched.
[[nodiscard]] bool read_message_catalog(const CatalogReadAll& readAll, const char16_t** table,
                                        uint32_t expectedCount, std::unique_ptr<char16_t[]>& area,
                                        const char** reason = nullptr);

// Opens fileName through the resource-file opener and reads it with read_message_catalog.
[[nodiscard]] bool load_message_catalog(const char* fileName, const char16_t** table,
                                        uint32_t expectedCount, std::unique_ptr<char16_t[]>& area,
                                        const char** reason = nullptr);
