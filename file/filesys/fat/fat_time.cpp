// FAT date and time fields, converted through the C library's local time zone.
#include <ctime>

#include "file/filesys/fat/fat_objects.h"

int64_t FatTimeToMilliseconds(uint16_t date, uint16_t time, uint8_t centiseconds) {
    if (date == 0 && time == 0) {
        return 0;
    }
    std::tm broken{};
    // 0x43D5 is 8 hours, 30 minutes and 21 steps of two seconds, or 08:30:42.
    broken.tm_sec = (time & 0x1F) * 2;
    broken.tm_min = (time >> 5) & 0x3F;
    broken.tm_hour = time >> 11;
    broken.tm_mday = date & 0x1F;
    broken.tm_mon = ((date >> 5) & 0xF) - 1;
    broken.tm_year = (date >> 9) + 80;
    // -1 lets mktime find out whether summer time applied on that date.
    broken.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&broken);
    return int64_t{seconds} * 1000 + int64_t{centiseconds} * 10;
}

void MillisecondsToFatTime(int64_t milliseconds, uint16_t* date, uint16_t* time,
                           uint8_t* centiseconds) {
    // Floor division, so that times before 1970 convert (and are then refused as before 1980).
    int64_t seconds = milliseconds / 1000;
    // -1500 divides to -1 with remainder -500, and the decrement makes it -2.
    if (milliseconds % 1000 < 0) {
        --seconds;
    }
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm broken{};
    if (localtime_r(&value, &broken) == nullptr) {
        return;
    }
    const int year = broken.tm_year + 1900;
    // The seven year bits end at 1980 + 127. Outside the range nothing is stored, so the caller's
    // variables keep their values.
    if (year < 1980 || year > 2107) {
        return;
    }
    if (date != nullptr) {
        *date =
            static_cast<uint16_t>((year - 1980) << 9 | (broken.tm_mon + 1) << 5 | broken.tm_mday);
    }
    if (time != nullptr) {
        *time =
            static_cast<uint16_t>(broken.tm_sec / 2 | broken.tm_min << 5 | broken.tm_hour << 11);
    }
    if (centiseconds != nullptr) {
        // The time field drops odd seconds, so this one carries up to 1.99 seconds: 43.25 s is
        // stored as 42 s and 125.
        const int64_t within = ((milliseconds % 2000) + 2000) % 2000;
        *centiseconds = static_cast<uint8_t>(within / 10);
    }
}
