#include "processor/commit/progress_store.h"

#include <bit>
#include <ctime>

namespace Processor {
namespace {

using namespace ProgressMask;

// The order in which a merge and a poll visit the fields.
constexpr uint32_t kMergeOrder[] = {kTotalMaximum, kTotalPosition, kCaption,   kExtraText, kMaximum,
                                    kPosition,     kText,          kEnabled,   kStartTime, kState,
                                    kMode,         kDetailText,    kExtraValue};
constexpr uint32_t kPollOrder[] = {kTotalMaximum, kTotalPosition, kCaption,  kExtraText, kMaximum,
                                   kPosition,     kText,          kEnabled,  kState,     kMode,
                                   kDetailText,   kExtraValue,    kStartTime};

// The field of a bit, or null when the bit names no field of that kind; const follows the record.
template <class State>
auto NumberField(State& state, uint32_t bit) -> decltype(&state.totalMaximum) {
    switch (bit) {
        case kTotalMaximum:
            return &state.totalMaximum;
        case kTotalPosition:
            return &state.totalPosition;
        case kMaximum:
            return &state.maximum;
        case kPosition:
            return &state.position;
        case kState:
            return &state.state;
        case kMode:
            return &state.mode;
        case kStartTime:
            return &state.startTime;
        case kExtraValue:
            return &state.extraValue;
        default:
            return nullptr;
    }
}

template <class State>
auto TextField(State& state, uint32_t bit) -> decltype(&state.caption) {
    switch (bit) {
        case kCaption:
            return &state.caption;
        case kText:
            return &state.text;
        case kExtraText:
            return &state.extraText;
        case kDetailText:
            return &state.detailText;
        default:
            return nullptr;
    }
}

// Copies the field of `bit` from `from` to `to` when the two differ; true when they did.
bool CopyIfDifferent(const ProgressState& from, ProgressState& to, uint32_t bit) {
    if (uint32_t* number = NumberField(to, bit)) {
        const uint32_t value = *NumberField(from, bit);
        if (*number == value) {
            return false;
        }
        *number = value;
        return true;
    }
    if (String* text = TextField(to, bit)) {
        const String& value = *TextField(from, bit);
        if (*text == value) {
            return false;
        }
        *text = value;
        return true;
    }
    if (bit == kEnabled && to.enabled != from.enabled) {
        to.enabled = from.enabled;
        return true;
    }
    return false;
}

void Copy(const ProgressState& from, ProgressState& to, uint32_t bit) {
    if (uint32_t* number = NumberField(to, bit)) {
        *number = *NumberField(from, bit);
    } else if (String* text = TextField(to, bit)) {
        *text = *TextField(from, bit);
    } else if (bit == kEnabled) {
        to.enabled = from.enabled;
    }
}

constexpr size_t Slot(uint32_t bit) {
    return static_cast<size_t>(std::countr_zero(bit));
}

}  // namespace

uint32_t ProgressStore::GetFieldRevision(uint32_t bit) const noexcept {
    if (!std::has_single_bit(bit) || Slot(bit) >= revisions_.size()) {
        return 0;
    }
    return revisions_[Slot(bit)];
}

bool ProgressStore::Merge(const ProgressState& incoming) {
    const uint32_t counter = counter_.load(std::memory_order_relaxed);
    bool changed = false;
    for (uint32_t bit : kMergeOrder) {
        if ((incoming.mask & bit) != 0 && CopyIfDifferent(incoming, stored_, bit)) {
            revisions_[Slot(bit)] = counter;
            changed = true;
        }
    }
    bool raised = false;
    if (changed || counter <= 1) {
        counter_.store(counter + 1, std::memory_order_relaxed);
        raised = true;
    }
    // The state field is read even when its bit is absent.
    if (ProgressStates::IsFinal(incoming.state)) {
        counter_.store(1, std::memory_order_relaxed);
    }
    return raised;
}

bool ProgressStore::Poll(ProgressState& request, uint32_t now) const {
    uint32_t highest = 0;
    const uint32_t seen = request.revision;
    for (uint32_t bit : kPollOrder) {
        const uint32_t revision = revisions_[Slot(bit)];
        const bool deliver =
            (request.mask & bit) != 0 && ((request.mask & kRequestAll) != 0 ||
                                          (request.mask & kRequestChanged) == 0 || seen < revision);
        if (deliver) {
            Copy(stored_, request, bit);
            if (revision > highest) {
                highest = revision;
            }
        } else {
            request.mask &= ~bit;
        }
    }
    if ((request.mask & kElapsed) != 0) {
        if ((request.mask & kTotalPosition) != 0 && stored_.startTime != 0) {
            request.elapsed = now - stored_.startTime;
        } else {
            request.mask &= ~kElapsed;
        }
    }
    if (highest != 0) {
        request.revision = highest;
    }
    return highest != 0;
}

bool ProgressStore::Poll(ProgressState& request) const {
    return Poll(request, static_cast<uint32_t>(std::time(nullptr)));
}

}  // namespace Processor
