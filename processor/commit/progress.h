// Processor::Progress: the older, simpler progress sink. The application drives its status
// display through it; the progress commits translate the record into their progress store.
#pragma once

#include "processor/commit/progress_state.h"
#include "processor/interface/interface.h"

namespace Processor {

class Progress : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kProgress;

    Ref<> QueryInterface(InterfaceId id) override;

    // Reports a progress record; the result says whether it was taken.
    virtual bool Update(const ProgressInfo& info) = 0;

protected:
    ~Progress() override = default;
};

}  // namespace Processor
