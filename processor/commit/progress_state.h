// Processor::ProgressState: the progress record of a commit. Writers publish partial records
// (the mask says which fields they carry); readers poll with the same record, the mask saying
// which fields they ask for. Processor::ProgressInfo is the older, simpler record of
// Processor::Progress::Update.
#pragma once

#include <cstdint>

#include "processor/string/string.h"

namespace Processor {

namespace ProgressMask {

inline constexpr uint32_t kTotalMaximum = 0x1;
inline constexpr uint32_t kTotalPosition = 0x2;
inline constexpr uint32_t kMaximum = 0x4;
inline constexpr uint32_t kPosition = 0x8;
inline constexpr uint32_t kCaption = 0x10;
inline constexpr uint32_t kText = 0x20;
inline constexpr uint32_t kEnabled = 0x40;
inline constexpr uint32_t kState = 0x80;
inline constexpr uint32_t kMode = 0x100;
inline constexpr uint32_t kDetailText = 0x200;
inline constexpr uint32_t kElapsed = 0x400;  // filled when polling, never stored
inline constexpr uint32_t kExtraValue = 0x800;
inline constexpr uint32_t kStartTime = 0x1000;
inline constexpr uint32_t kExtraText = 0x2000;
// Every field bit.
inline constexpr uint32_t kAllFields = 0x3fff;

// Polling only: deliver every asked field whatever its revision.
inline constexpr uint32_t kRequestAll = 0x100000;
// Polling only: deliver only the fields changed after the record's revision.
inline constexpr uint32_t kRequestChanged = 0x10000000;

}  // namespace ProgressMask

// Values of the state field.
namespace ProgressStates {

inline constexpr uint32_t kRunning = 2;
inline constexpr uint32_t kCancelled = 4;
// The two other final states; a plain commit ends with the first.
inline constexpr uint32_t kFinished = 5;
inline constexpr uint32_t kFinishedOther = 6;

constexpr bool IsFinal(uint32_t state) {
    return state == kCancelled || state == kFinished || state == kFinishedOther;
}

}  // namespace ProgressStates

struct ProgressState {
    uint32_t mask = 0;
    // Polling: the revision the reader saw last; on return the highest delivered revision.
    uint32_t revision = 0;
    uint32_t state = 0;
    // Layout of the progress view: 1, 2 or any other value.
    uint32_t mode = 0;
    uint32_t totalMaximum = 0;
    uint32_t totalPosition = 0;
    uint32_t maximum = 0;
    uint32_t position = 0;
    // Whether the progress view's action control is enabled.
    bool enabled = false;
    // Seconds since startTime.
    uint32_t elapsed = 0;
    // Start of the work, in seconds since 1970-01-01 00:00 UTC.
    uint32_t startTime = 0;
    String caption;
    String text;
    String extraText;
    String detailText;
    uint32_t extraValue = 0;

    // Set a text together with its mask bit.
    void SetCaption(const String& value) {
        caption = value;
        mask |= ProgressMask::kCaption;
    }
    void SetText(const String& value) {
        text = value;
        mask |= ProgressMask::kText;
    }
};

struct ProgressInfo {
    // Bit 0x1: statusText is valid; bit 0x2: percent is valid; further bits are flags of the
    // application's own progress display.
    uint32_t mask = 0;
    uint32_t percent = 0;
    String title;
    String statusText;
    // Further values of the application's progress display (the mask says which are valid):
    // A the wait window's icon and B the animation's picture (pointers, hence of pointer width),
    // C the animation's frame count and D its interval.
    uintptr_t valueA = 0;
    uintptr_t valueB = 0;
    uint32_t valueC = 0;
    uint32_t valueD = 0;

    static constexpr uint32_t kStatusTextValid = 0x1;
    static constexpr uint32_t kPercentValid = 0x2;
};

}  // namespace Processor
