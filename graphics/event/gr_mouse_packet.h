// Mouse packets as the mouse reader receives them: the 5-byte Mouse Systems packets that the gpm
// daemon repeats and the 3-byte PS/2 packets of the kernel's mouse device, turned into raw
// buttons and a movement; the acceleration; and the event bits of a change.
//
// Raw buttons: bit 2 left, bit 1 middle, bit 0 right; a set bit means released (7: all up).
#pragma once

#include <cstdint>

enum class GrMouseProtocol { kMouseSystems, kPs2 };

struct GrMouseMove {
    uint32_t buttons = 7;
    // Right and down in screen terms.
    int32_t dx = 0;
    int32_t dy = 0;
};

// Bytes per packet: 5 or 3.
[[nodiscard]] int32_t GrMousePacketLength(GrMouseProtocol protocol);

// Mouse Systems: buttons from byte 0 (its sync bits dropped), dx = byte 1 + byte 3, dy = -(byte 2
// + byte 4), the four signed. PS/2: left from bit 0 and right from bit 1 of byte 0 (set means
// pressed), the middle always up; dx = byte 1, dy = -byte 2, signed.
[[nodiscard]] GrMouseMove GrDecodeMousePacket(GrMouseProtocol protocol, const uint8_t* packet);

// A movement beyond 5 steps either way counts twice.
[[nodiscard]] int32_t GrAccelerate(int32_t delta);

// The event bits of a packet: motion (1) when it moves, and for each button whose bit changed
// from `previous`, its press or release (left 2 / 4, right 8 / 16, middle 32 / 64).
[[nodiscard]] uint32_t GrMouseEventBits(uint32_t previous, uint32_t buttons, int32_t dx,
                                        int32_t dy);
