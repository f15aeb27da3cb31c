#include "processor/message_lookup.h"

#include <cstdlib>

#include "common/util/message_names.h"
#include "processor/catalog_messages.h"

namespace Processor {

const char16_t* message_by_name(const char* name) {
    const int number = Common::message_number_by_name(name);
    return number < 0 ? nullptr : CatalogText(uint32_t(number));
}

int catalog_plural_kind() {
    const char* record = CatalogNarrowText(kMsgLocaleRecord);
    return record != nullptr ? std::atoi(record) : 0;
}

}  // namespace Processor
