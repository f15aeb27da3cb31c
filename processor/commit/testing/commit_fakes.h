// Test helpers: a record that publishes one position, a recording progress handler and a
// messenger that answers a fixed button.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "processor/commit/commit.h"

namespace Processor::Testing {

// A record that carries only the step's position.
inline ProgressState Position(uint32_t position) {
    ProgressState state;
    // The mask names the one field that is filled in, so a reader that goes by the mask takes the
    // position and passes over the rest.
    state.mask = ProgressMask::kPosition;
    state.position = position;
    return state;
}

// The counters are atomic and the records have their own mutex, so events may arrive on several
// threads. A test that reads records while events still come in must hold mutex as well.
class RecordingHandler : public ProgressHandler {
public:
    void OnProgress(const ProgressState& state) override {
        ++progressCalls;
        {
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(state);
        }
        // The hook runs after the lock is gone, so it may lock mutex itself and look through
        // records, where the state just received already stands.
        if (onProgress) {
            onProgress(state);
        }
    }
    void OnCancel() override {
        ++cancelCalls;
        if (onCancel) {
            onCancel();
        }
    }

    std::atomic<int> progressCalls{0};
    std::atomic<int> cancelCalls{0};
    std::mutex mutex;
    std::vector<ProgressState> records;
    std::function<void(const ProgressState&)> onProgress;
    std::function<void()> onCancel;
};

// Keeps the caption, text and flags of the last message only, while shown counts them all. Nothing
// here is locked.
class AnsweringMessenger : public Messenger {
public:
    explicit AnsweringMessenger(int32_t answer) : answer_(answer) {}
    int32_t ShowMessage(const Message& message) override {
        ++shown;
        lastCaption = message.caption;
        lastText = message.text;
        lastFlags = message.flags;
        return answer_;
    }
    void CloseMessage(uint32_t id) override { closed.push_back(id); }
    void CloseAllMessages() override { ++closedAll; }

    int shown = 0;
    String lastCaption;
    String lastText;
    uint32_t lastFlags = 0;
    std::vector<uint32_t> closed;
    int closedAll = 0;

private:
    int32_t answer_;
};

}  // namespace Processor::Testing
