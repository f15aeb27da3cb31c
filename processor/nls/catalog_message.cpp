#include "processor/nls/catalog_text.h"
#include "processor/nls/message_format.h"
#include "processor/string/string.h"
#include "processor/variant/variant.h"

namespace Processor {

String CatalogMessage(uint32_t number, const Variant* arguments, int count) {
    const char16_t* pattern = CatalogText(number);
    if (pattern == nullptr) {
        return String();
    }
    return FormatMessage(String(pattern), arguments, count < 0 ? 0u : static_cast<uint32_t>(count));
}

}  // namespace Processor
