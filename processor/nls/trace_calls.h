// Small helpers that pass texts and errors to the trace as the arguments of a message pattern.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "processor/string/string.h"

namespace Processor {

// {0}: a UTF-16 text.
void TraceText(int level, uint32_t category, uint32_t code, const String& pattern,
               const char16_t* text);
// {0}: the text, {1}: the error.
void TraceTextError(int level, uint32_t category, uint32_t code, const String& pattern,
                    const String& text, const Common::Error& error);
// {0}: the error.
void TraceError(int level, uint32_t category, uint32_t code, const String& pattern,
                const Common::Error& error);
// {0}: an 8-bit name.
void TraceName(int level, uint32_t category, uint32_t code, const String& pattern,
               const char* name);
// {0}: an 8-bit name, {1}: a text.
void TraceNameText(int level, uint32_t category, uint32_t code, const String& pattern,
                   const char* name, const String& text);
// {0}: an 8-bit name, {1}: a UTF-16 text.
void TraceNameWide(int level, uint32_t category, uint32_t code, const String& pattern,
                   const char* name, const char16_t* text);
// {0} and {1}: 8-bit names, {2}: a UTF-16 text.
void TraceTwoNamesWide(int level, uint32_t category, uint32_t code, const String& pattern,
                       const char* first, const char* second, const char16_t* text);

}  // namespace Processor
