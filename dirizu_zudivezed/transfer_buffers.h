// The two transfer buffers of the file move objects, A and B, of one chunk each: allocated on
// first use and kept for the whole run, shared by every file move object (which are stepped one
// at a time from one thread). A chunked move that could not write a piece keeps it in a buffer
// until its next step; while it holds pieces it is the buffers' holder, and any other user first
// makes the holder put its pieces back into its file.
#pragma once

#include <cstdint>

namespace dirizu_zudivezed {

// Bytes of a chunk: the largest piece one step moves.
inline constexpr uint64_t kChunkSize = 0x700000;

class MoverFile;

[[nodiscard]] uint8_t* transfer_buffer_a();
[[nodiscard]] uint8_t* transfer_buffer_b();
// Makes `user` the only one whose pieces are in the buffers: a different holder puts its pieces
// back into its file first. With null, the buffers are simply taken.
void claim_transfer_buffers(MoverFile* user);
// Drops the holder without asking it (it has nothing left in the buffers).
void release_transfer_buffer_hold(MoverFile* holder);
// Frees both buffers (a holder puts its pieces back first). The main operation calls it when it
// ends; the end of the program does too.
void release_transfer_buffers();

}  // namespace dirizu_zudivezed
