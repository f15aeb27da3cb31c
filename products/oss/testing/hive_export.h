// The content of a hive as the oracles export it, for comparing our reader with hivexregedit
// --export and chntpw's reged -x: key paths ("\" for the root, "\A\B" below it), each with its
// values by name ("" for the default value) as "TYPE:hex bytes".
#pragma once

#include <map>
#include <string>

#include "products/oss/registry/file_reg.h"

namespace oss_testing {

using hive_values = std::map<std::string, std::string>;
using hive_map = std::map<std::string, hive_values>;

// Every key and value our reader reaches from the root, walking subkeys by index.
[[nodiscard]] hive_map walk_hive(oss::file_reg& root);
// The export of hivexregedit --export FILE '\'.
[[nodiscard]] hive_map parse_hivex_export(const std::string& text);
[[nodiscard]] hive_map hivex_export(const std::string& path);
// reged -x FILE PREFIX '\' OUT, as key paths with their value names; DWORD values keep their
// data, the others an empty text (reged's text form of them is not compared).
[[nodiscard]] hive_map reged_export(const std::string& path);
// The same view of a full map.
[[nodiscard]] hive_map reged_view(const hive_map& full);

[[nodiscard]] std::string hex_bytes(const void* data, size_t size);
[[nodiscard]] std::string utf8(const UString& text);

}  // namespace oss_testing
