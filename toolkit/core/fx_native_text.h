// Conversions of whole texts between UTF-16 and the 8-bit text of a code page, for handing texts
// to the C library. The converters are cached: the platform's default code page has one,
// opened on first use and kept, and the last named code page has one, replaced when another
// name is asked for. The cache is shared by all threads, one conversion at a time.
#pragma once

// The NUL-terminated UTF-16 text converted into a new block of NUL-terminated 8-bit text (freed
// with fxfree), sized to the converted text. A null code page is the platform's default. A null
// text, a code page ICU cannot open or a failed allocation give null and false.
bool fxutf16tonative(char** out, const char16_t* text, const char* codepage = nullptr);
// The other way: NUL-terminated 8-bit text of the code page into a new block of NUL-terminated
// UTF-16 text.
bool fxnativetoutf16(char16_t** out, const char* text, const char* codepage = nullptr);
