// FXFileOps: quoting a file name for a shell command line and reading a quoted word back.
#pragma once

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// The path as one word of a POSIX shell. Without quotes every unit stands as it is, except that
// a backslash is written as two and an apostrophe as a backslash and an apostrophe ("it\'s").
// The word is put between apostrophes when force is set or when it holds a space, one of
// ! " $ & ( ) * ; < > ? [ ] ^ ` |, a tab, a line feed or other white space, or a "#" or "~" as its
// first unit; inside them an apostrophe is written '\'' and a backslash '\\' (the quotes closed
// around the escaped unit), so that the shell and shellUnquote both read the path back.
FXString shellQuote(const FXString& path, bool force = false);
// The first word of the text: leading white space skipped, then quoted runs (between
// apostrophes) and unquoted runs up to the next white space outside quotes. In both a backslash
// makes the next unit literal; a backslash at the end stands for itself.
FXString shellUnquote(const FXString& text);

}  // namespace FXFileOps
