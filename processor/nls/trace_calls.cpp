#include "processor/nls/trace_calls.h"

#include "processor/trace/trace.h"
#include "processor/variant/variant.h"

namespace Processor {

void TraceText(int level, uint32_t category, uint32_t code, const String& pattern,
               const char16_t* text) {
    const Variant arguments[] = {Variant(text)};
    Trace(level, category, code, pattern, arguments, 1);
}

void TraceTextError(int level, uint32_t category, uint32_t code, const String& pattern,
                    const String& text, const Common::Error& error) {
    const Variant arguments[] = {Variant(text), Variant(error)};
    Trace(level, category, code, pattern, arguments, 2);
}

void TraceError(int level, uint32_t category, uint32_t code, const String& pattern,
                const Common::Error& error) {
    const Variant arguments[] = {Variant(error)};
    Trace(level, category, code, pattern, arguments, 1);
}

void TraceName(int level, uint32_t category, uint32_t code, const String& pattern,
               const char* name) {
    const Variant arguments[] = {Variant(name)};
    Trace(level, category, code, pattern, arguments, 1);
}

void TraceNameText(int level, uint32_t category, uint32_t code, const String& pattern,
                   const char* name, const String& text) {
    const Variant arguments[] = {Variant(name), Variant(text)};
    Trace(level, category, code, pattern, arguments, 2);
}

void TraceNameWide(int level, uint32_t category, uint32_t code, const String& pattern,
                   const char* name, const char16_t* text) {
    const Variant arguments[] = {Variant(name), Variant(text)};
    Trace(level, category, code, pattern, arguments, 2);
}

void TraceTwoNamesWide(int level, uint32_t category, uint32_t code, const String& pattern,
                       const char* first, const char* second, const char16_t* text) {
    const Variant arguments[] = {Variant(first), Variant(second), Variant(text)};
    Trace(level, category, code, pattern, arguments, 3);
}

}  // namespace Processor
