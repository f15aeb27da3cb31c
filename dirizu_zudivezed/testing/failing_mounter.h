// Test support: a mounter whose files fail writes on demand, standing for a device that fails a
// transfer: once armed, `count` writes from the n-th on (counted from the arming, over every file
// opened through open_file) come up short.
#pragma once

#include <cstdint>
#include <memory>

#include "dirizu_zudivezed/mounter.h"

namespace RelocTesting {

class FailingMounter : public dirizu_zudivezed::Mounter {
public:
    using Mounter::Mounter;

    void Arm(uint32_t nth, uint32_t count) {
        state_->nth = nth;
        state_->count = count;
        state_->writes = 0;
        state_->armed = true;
    }
    void Disarm() { state_->armed = false; }
    [[nodiscard]] uint32_t failed_writes() const { return state_->failed; }

    [[nodiscard]] rio_file* open_file(const UString& path) override;
    using Mounter::open_file;

    struct State {
        bool armed = false;
        uint32_t count = 0;
        uint32_t nth = 0;
        uint32_t writes = 0;
        uint32_t failed = 0;
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace RelocTesting
