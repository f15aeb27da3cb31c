// Fdisk::TraceLog: how the partition-scheme drivers and the bridge from the older disk layer put
// their lines on the runtime's trace. A log is a constant of its level and category; each call
// formats the line printf-style into 1024 bytes (at most 1023 characters; the rest is cut) and
// hands it to the trace with the log's level and category and code 0:
//
//     inline constexpr TraceLog Log{kLogLevel, kLogCategory};
//     Log("table of disk %u read", diskId);
#pragma once

namespace Fdisk {

struct TraceLog {
    int level;
    unsigned category;

    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

}  // namespace Fdisk
