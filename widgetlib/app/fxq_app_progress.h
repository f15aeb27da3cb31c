// FXQuelmarAppProgress: the application's Processor::Progress. The operation layers report their
// progress records through it; each is applied to the wait window by the application's
// updateProgress. The application clears the back pointer when it goes, after which records are
// refused.
#pragma once

#include <atomic>

#include "processor/commit/progress.h"

class FXQuelmarApp;

class FXQuelmarAppProgress final : public Processor::Progress {
public:
    explicit FXQuelmarAppProgress(FXQuelmarApp* application) : application_(application) {}

    bool Update(const Processor::ProgressInfo& info) override;
    void clearApplication() { application_.store(nullptr); }

private:
    std::atomic<FXQuelmarApp*> application_;
};
