#include "processor/nls/catalog_text.h"

#include "common/catalog/message_catalog.h"

namespace Processor {

const char16_t* CatalogText(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr && *text != 0 ? text : nullptr;
}

const char* CatalogNarrowText(uint32_t number) {
    const char* text = catalog_message_bytes(number);
    return text != nullptr && *text != 0 ? text : nullptr;
}

}  // namespace Processor
