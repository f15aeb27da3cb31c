/*
 * Turns raw mouse packets into one common form and then into event bits, without keeping state:
 * the caller passes in the previous buttons. Both protocols end up with set bits for released
 * buttons and y growing downwards.
 */
#include "graphics/event/gr_mouse_packet.h"

#include "graphics/event/gr_event.h"

int32_t GrMousePacketLength(GrMouseProtocol protocol) {
    return protocol == GrMouseProtocol::kMouseSystems ? 5 : 3;
}

GrMouseMove GrDecodeMousePacket(GrMouseProtocol protocol, const uint8_t* packet) {
    const auto s = [packet](int i) { return static_cast<int32_t>(static_cast<int8_t>(packet[i])); };
    GrMouseMove move;
    if (protocol == GrMouseProtocol::kMouseSystems) {
        move.buttons = packet[0] & 7u;
        // The packet holds two movements, which are added up.
        move.dx = s(1) + s(3);
        move.dy = -(s(2) + s(4));
        return move;
    }
    // With only the left button down the byte's low bits are 1, which gives 4 ^ 7 = 3: bit 2
    // clear, so left is pressed.
    move.buttons = (((packet[0] & 1u) << 2) | ((packet[0] & 2u) >> 1)) ^ 7u;
    move.dx = s(1);
    move.dy = -s(2);
    return move;
}

int32_t GrAccelerate(int32_t delta) {
    // 5 stays 5, while 6 becomes 12.
    return delta < -5 || delta > 5 ? delta * 2 : delta;
}

uint32_t GrMouseEventBits(uint32_t previous, uint32_t buttons, int32_t dx, int32_t dy) {
    struct Button {
        uint32_t bit;
        uint32_t press;
        uint32_t release;
    };
    static constexpr Button kButtons[] = {{4, kGrLeftPress, kGrLeftRelease},
                                          {2, kGrMiddlePress, kGrMiddleRelease},
                                          {1, kGrRightPress, kGrRightRelease}};
    uint32_t bits = dx != 0 || dy != 0 ? kGrMotion : 0;
    for (const Button& button : kButtons) {
        // Only changed buttons count: from 7 to 3 bit 2 differs and is now clear, a left press.
        if (((previous ^ buttons) & button.bit) != 0) {
            bits |= (buttons & button.bit) != 0 ? button.release : button.press;
        }
    }
    return bits;
}
