// Processor::Operation: one piece of work the user interface prepares, runs and finishes, with
// its progress scaled to its weight. The operations with a behaviour of their own here are the
// defaults that implementations keep unless they say otherwise.
#pragma once

#include <cstdint>

#include "processor/interface/interface.h"
#include "processor/string/string.h"

namespace Processor {

class OperationContext;

class Operation : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kOperation;

    // The progress of one operation goes from 0 to this weight.
    static constexpr int32_t kDefaultWeight = 1000;

    Ref<> QueryInterface(InterfaceId id) override;

    virtual bool Prepare(OperationContext* context) = 0;
    // 0 done, 1 failed, 2 cancelled, 3 the commit's own result 3.
    virtual int32_t Execute() = 0;
    virtual void Finish() = 0;
    virtual void Cancel() = 0;
    [[nodiscard]] virtual bool IsCancelled() { return false; }
    [[nodiscard]] virtual bool QueryFlag() { return true; }
    virtual int32_t PassValue(int32_t value) { return value; }
    // Appends the operation's description; answers the text's length.
    virtual int32_t GetDescription(String& text) { return text.length(); }
    [[nodiscard]] virtual int32_t GetWeight() { return kDefaultWeight; }

protected:
    ~Operation() override = default;
};

}  // namespace Processor
