// Processor::EnumNames: a table of names for the values of an enumeration, built from declaration
// texts such as "A", "B = 9", "C" (values 0, 9, 10). Lookups are linear and take the first match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Processor {

inline constexpr uint32_t kEnumToStringCode = 0x10073;
inline constexpr uint64_t kEnumToStringTag = 0xd864380ee514f17aull;
inline constexpr uint32_t kEnumFromStringCode = 0x10074;
inline constexpr uint64_t kEnumFromStringTag = 0xd864380ee514f191ull;

class EnumNames {
public:
    struct Entry {
        std::string name;
        int32_t value;
    };

    EnumNames(const char* const* declarations, int count, const char* typeName);

    // The name of the first entry with the value; throws Common::Error 0x10073 when none.
    [[nodiscard]] std::string ToString(int32_t value) const;
    // The value of the first entry with exactly this name; throws Common::Error 0x10074 when none.
    [[nodiscard]] int32_t FromString(const std::string& name) const;

    [[nodiscard]] const std::vector<Entry>& Entries() const { return entries_; }
    [[nodiscard]] const std::string& TypeName() const { return typeName_; }

private:
    std::vector<Entry> entries_;
    std::string typeName_;
    int32_t counter_ = 0;
};

}  // namespace Processor
