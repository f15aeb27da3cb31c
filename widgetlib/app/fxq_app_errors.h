// Site tags and codes of the errors the application's thread bridge raises itself.
#pragma once

#include <cstdint>

// No worker thread could be started for a worker call.
inline constexpr uint64_t kFXQWorkerStartTag = 0x5A0C3E97B1D2F461ull;
inline constexpr uint32_t kFXQWorkerStartCode = 0xfff1;
// The worker's listener took no job (it was closing).
inline constexpr uint64_t kFXQWorkerRefusedTag = 0x2E81F64C09A7B3D5ull;
inline constexpr uint32_t kFXQWorkerRefusedCode = 117;
