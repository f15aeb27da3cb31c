// Fuzz target: the input as an INI-style text (boot.ini, msdos.sys) walked by the line reader,
// the header and key parsers, the section search and the value lookup, and as numbers. None of
// them reads past the text or loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "products/oss/helpers/oss_numbers.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/testing/memory_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read one past the end is seen by the sanitizer.
    std::string copy(reinterpret_cast<const char*>(data), size);
    std::string_view text(copy);

    size_t position = 0;
    size_t lines = 0;
    std::string line;
    std::string name;
    std::string key;
    std::string value;
    while (oss::read_line(text, position, line)) {
        if (++lines > size + 1)
            std::abort();  // every line must consume at least one byte
        if (oss::parse_section_header(line, name) != oss::is_section_header(line))
            std::abort();
        oss::parse_key_value(line, key, value);
        uint64_t number = 0;
        (void)oss::parse_number(value, 10, number);
        (void)oss::parse_number(line, 16, number);
        (void)oss::find_nocase(line, "multi(", 0);
    }
    if (position != size)
        std::abort();

    size_t at = 0;
    if (oss::find_section(text, "boot loader", at) && at >= size)
        std::abort();
    oss_testing::memory_dir dir;
    dir.put(u"boot.ini", copy);
    (void)oss::ini_value(&dir, u"boot.ini", "boot loader", "default");
    (void)oss::ini_value(&dir, u"boot.ini", "Paths", "WinDir");
    return 0;
}
