// Catalog lookups by symbolic name and the language's plural-rule kind.
#pragma once

namespace Processor {

// The catalog text of the message with exactly this symbolic name ("TEXT_MENU_EXIT"), or null
// for a name that is not in the table.
[[nodiscard]] const char16_t* message_by_name(const char* name);

// The first field of the catalog's locale record read as a decimal number (0 when it is not a
// number): 0 selects three-form plural rules, any other kind the one/other rule.
[[nodiscard]] int catalog_plural_kind();

}  // namespace Processor
