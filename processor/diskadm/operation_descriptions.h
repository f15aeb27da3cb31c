// The list of descriptions of the layer's pending operations, one entry per operation with its
// text, title, kind and work weight, and a cursor that the commit moves as the operations run.
// The commit moves the cursor on its worker thread while the dialogs read the progress position
// and range, so the cursor and the list run under one process-wide mutex.
//
// Also the registry of user operations: operations of the user interface's own making that the
// layer keeps among its pending operations and that describe, estimate and check themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "processor/string/string.h"

namespace DaProcessor {

struct OperationDescription {
    OperationDescription* next = nullptr;
    OperationDescription* previous = nullptr;
    Processor::String text;   // the formatted description, several marked-up lines
    Processor::String title;  // the title alone; empty for a user operation
    uint32_t kind = 0;        // the layer's operation code (89 for a user operation)
    uint32_t weight = 0;      // the work weight after scaling
};

// Deletes every entry, last first, and puts the cursor before the first entry. The count, the
// total weight and the divisor keep their values until the next build.
void ClearOperationDescriptions();
// The first entry or null; the entries stay valid until the list is cleared or rebuilt.
[[nodiscard]] OperationDescription* GetFirstOperationDescription();
void GetOperationDescriptionText(const OperationDescription* entry, Processor::String& out,
                                 bool title);
// Moves the cursor to the next entry (the first after a build) and adds the weight of the entry
// it leaves to the base; nothing once the cursor stands on the last described operation.
void NextOperationDescription();
// The current entry's text or title; out stays as it was without a current entry.
void GetCurrentOperationText(Processor::String& out);
void GetCurrentOperationTitle(Processor::String& out);
// The current entry's kind, 0 without one.
[[nodiscard]] uint32_t GetCurrentOperationKind();

// The progress scale: the weights of the entries before the current one, and of all entries.
struct OperationProgressScale {
    uint32_t base = 0;
    uint32_t totalWeight = 0;
    uint32_t position = 0;  // 1-based index of the current entry, 0 before the first
};
[[nodiscard]] OperationProgressScale GetOperationProgressScale();
[[nodiscard]] uint32_t GetOperationDescriptionCount();
[[nodiscard]] uint32_t GetOperationWeightDivisor();

// The builder's side: replaces the whole content (the list takes the entries) and puts the
// cursor before the first entry.
void ReplaceOperationDescriptions(std::vector<OperationDescription*> entries, uint32_t count,
                                  uint32_t totalWeight, uint32_t weightDivisor);

// An operation of the user interface that the layer keeps as a pending operation of kind 89.
// Each one is registered from construction to destruction under the lowest free positive key.
class UserOperation;
UserOperation* FindUserOperationByKey(uint32_t key);
UserOperation* FindUserOperationByHandle(uint32_t handle);

class UserOperation {
public:
    UserOperation();
    virtual ~UserOperation();
    UserOperation(const UserOperation&) = delete;
    UserOperation& operator=(const UserOperation&) = delete;

    virtual uint32_t GetWorkEstimate() = 0;
    // The title of the operation's entry in the description list.
    virtual void Describe(Processor::String& out) = 0;
    virtual bool Check() = 0;
    // Applies the open edit and hands the operation to the layer (outside the journal's
    // suspension); stores the layer's handle for it, 0 when the layer refused.
    virtual void AddToPending();

    [[nodiscard]] uint32_t Key() const noexcept { return key_; }
    [[nodiscard]] uint32_t Handle() const;

private:
    friend UserOperation* FindUserOperationByKey(uint32_t key);
    friend UserOperation* FindUserOperationByHandle(uint32_t handle);

    uint32_t key_ = 0;
    uint32_t handle_ = 0;
};

// The first registered operation with the key or handle, or null.
[[nodiscard]] UserOperation* FindUserOperationByKey(uint32_t key);
[[nodiscard]] UserOperation* FindUserOperationByHandle(uint32_t handle);
[[nodiscard]] size_t RegisteredUserOperationCount();

}  // namespace DaProcessor
