// The toolkit's error, warning and trace channel. Every message is a printf-style text printed on
// the standard error stream; messages of fatal misuse begin with the class name and the
// operation, as in "FXStream::open: stream is already open.\n".
//
// A fatal error (fxerror, fxassertfail) goes to one replaceable handler with its formatted text.
// Layers above the toolkit install a handler that stops their disk work before the program ends;
// tests install one that throws, to catch the error. Whatever the handler does, the program does
// not go on behind a fatal error: when the handler returns, the default follows, which runs the
// shutdown step (the graphics layer installs one that restores the text console), prints the
// text and aborts.
#pragma once

#include <cstdint>

#include "platform/hook_slot.h"

// Called with the formatted text of a fatal error. It may return (the default then ends the
// program) or throw; it must not let the failed operation go on as if it had succeeded.
using FXFatalHandler = void (*)(const char* message);
// Restores the screen before a fatal message is printed.
using FXShutdownStep = void (*)();

// The slots of the handler and of the shutdown step (Platform::ScopedHook installs one for a
// scope); both are empty at start.
[[nodiscard]] Platform::HookSlot<FXFatalHandler>& fxfatalhandlerslot();
[[nodiscard]] Platform::HookSlot<FXShutdownStep>& fxshutdownstepslot();
// Installs the handler (null: none, only the default runs); returns the one it replaces.
FXFatalHandler fxsetfatalhandler(FXFatalHandler handler);
// Installs the shutdown step (null: none); returns the one it replaces.
FXShutdownStep fxsetshutdownstep(FXShutdownStep step);
// The default end of a fatal error: the shutdown step, the text on the standard error stream,
// abort.
[[noreturn]] void fxfatal(const char* message);

// A fatal error: the message goes to the handler, then to the default.
[[noreturn]] void fxerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A failed assertion: "<file>:<line>: FXASSERT(<expression>) failed.\n" as a fatal error.
[[noreturn]] void fxassertfail(const char* expression, const char* file, int32_t line);

// Print and return.
void fxwarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fxnote(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints only when the level is below the program-wide trace level.
void fxtracef(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The program-wide trace level: 0 at start, set from the option "-tracelevel".
int32_t fxgettracelevel();
void fxsettracelevel(int32_t level);
