// DaProcessor::Create: the operation that makes a new partition in a free space. It opens a
// create edit of the layer on the free space, picks the first file system that gets a place
// there, and offers the partition's size, the space before and after it and its label as the
// controls of its operation context (keys 1 to 4). The edit lives in the layer, not in the
// object: it becomes a pending operation when the layer is told to apply it (command 16).
#pragma once

#include <cstdint>

#include "processor/diskadm_batch/fs_manager.h"
#include "processor/diskadm_batch/operation_impl.h"
#include "processor/operation/operation_context_impl.h"

namespace DaProcessor {

class Create : public OperationImpl, public Processor::OperationContextImpl {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kCreate;

    // The controls' keys in the context.
    static constexpr uint32_t kSizeKey = 1;
    static constexpr uint32_t kSpaceBeforeKey = 2;
    static constexpr uint32_t kSpaceAfterKey = 3;
    static constexpr uint32_t kLabelKey = 4;

    // The manager chooses the file systems tried; it is not owned and must outlive the object.
    explicit Create(FsManager* fsManager);

    // The object itself; then the batch, the operations and the marker; then the context and,
    // through it, the messenger.
    Ref<> QueryInterface(InterfaceId id) override;

    // Opens the create edit on the layer's current partition, a free space: true when a file
    // system of the manager gets a place there, as a primary or else as a logical partition.
    // False when the disk's partition structure cannot be taken or nothing fits; the edit then
    // stays open.
    bool PrepareInFreeSpace();

    [[nodiscard]] FsManager* GetFsManager() const noexcept { return fsManager_; }

protected:
    ~Create() override = default;

private:
    FsManager* fsManager_;
};

}  // namespace DaProcessor
