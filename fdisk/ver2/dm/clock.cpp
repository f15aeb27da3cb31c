/*
 * Reads the time of day once per call and scales it, so both parts come from the same instant.
 */
#include "fdisk/ver2/dm/clock.h"

#include <sys/time.h>

namespace Fdisk::DM {

namespace {
struct Reading {
    uint64_t seconds;
    uint64_t microseconds;
};

Reading ReadClock() {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    return {static_cast<uint64_t>(now.tv_sec), static_cast<uint64_t>(now.tv_usec)};
}
}  // namespace

uint64_t NowMilliseconds() {
    const Reading now = ReadClock();
    // 12 s and 345678 microseconds give 12345; the remaining 678 microseconds are dropped.
    return now.seconds * 1000 + now.microseconds / 1000;
}

uint64_t NowMicroseconds() {
    const Reading now = ReadClock();
    return now.seconds * 1000000 + now.microseconds;
}

}  // namespace Fdisk::DM
