/*
 * Forwards formatting, file error texts and resource strings to the layers that own them,
 * converting their results to String.
 */
#include "processor/trace/runtime_texts.h"

#include "common/catalog/resource_xml.h"
#include "common/file/file_errors.h"
#include "processor/nls/message_format.h"

namespace Processor {

// A negative count is taken as 0, not as a huge unsigned number.
String TraceFormat(const String& pattern, const Variant* arguments, int count) {
    return FormatMessage(pattern, arguments, count < 0 ? 0u : static_cast<uint32_t>(count));
}

String FileErrorText(const Common::Error& error) {
    const UString text = file_error_text(error);
    return String(text.data(), int32_t(text.size()));
}

String ResourceString(const char* name) {
    return String(get_resource_string(name));
}

}  // namespace Processor
