#include "processor/nls/message_lookup.h"

#include <cstdlib>

#include "common/catalog/message_catalog.h"
#include "common/util/message_names.h"

namespace Processor {

const char16_t* message_by_name(const char* name) {
    const int number = Common::message_number_by_name(name);
    return number < 0 ? nullptr : catalog_message(uint32_t(number));
}

// Message 1242 holds NUL-separated 8-bit fields; the first is the plural-rule kind.
int catalog_plural_kind() {
    const char* record = catalog_message_bytes(1242);
    return record != nullptr ? std::atoi(record) : 0;
}

}  // namespace Processor
