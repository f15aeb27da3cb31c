// Small free functions of the toolkit: sleeping, the pseudo-random sequence, the class of a
// floating-point number, the process id and the character a key types.
#pragma once

#include <cstdint>

// Sleeps for the microseconds (a sleep cut short by a signal goes on with what remains).
void fxsleep(uint32_t microseconds);
// The seed becomes seed x 1664525 + 1013904223 (modulo 2^32), which is also the result.
uint32_t fxnextrandom(uint32_t& seed);
// 0 finite, 1 positive infinity, -1 negative infinity, 2 not-a-number with the sign bit clear,
// -2 with it set.
int32_t fxfloatclass(float number);
int32_t fxdoubleclass(double number);
// The process id (temporary file names carry it).
int32_t fxgetpid();

// The character that the key symbol types under the modifier state (Shift 0x1, Control 0x4,
// Alt 0x8, and 0x2000 for the keyboard's third level), 0 for a key that types none.
uint32_t fxkeychar(uint32_t key, uint32_t state);
