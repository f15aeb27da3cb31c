// The fixed constants of the program's own reversible encodings, kept in this one place: the key
// stream, alphabet and marker of the program encoding, and the mask of the byte scrambling. A text
// encoded by one build decodes in another only when these agree, so they must never change.
#pragma once

#include <array>
#include <cstdint>

namespace Processor {

inline constexpr int kEncodeKeyCount = 2040;
inline constexpr uint16_t kEncodeMarker = 0x5EC7;
// 64 printable characters, none of them a blank or a character that needs quoting in a path.
inline constexpr char kEncodeAlphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
inline constexpr uint8_t kScrambleMask = 0xA7;

// The key stream: 2040 16-bit values from a fixed xorshift sequence, computed by the compiler.
inline constexpr std::array<uint16_t, kEncodeKeyCount> kEncodeKeys = [] {
    std::array<uint16_t, kEncodeKeyCount> keys{};
    uint32_t state = 0x2F6B9C41u;
    for (auto& key : keys) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        key = static_cast<uint16_t>(state >> 8);
    }
    return keys;
}();

}  // namespace Processor
