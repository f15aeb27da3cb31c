// The toolkit's channel for fatal misuse: a printf-style message that begins with the class name
// and the operation, as in "FXStream::open: stream is already open.\n".
#pragma once

// Prints the message on the standard error stream and ends the program (abort).
[[noreturn]] void fxerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
