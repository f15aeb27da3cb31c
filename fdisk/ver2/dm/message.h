// Messages of the plex layer and the subject that delivers them. A sub-disk whose member disk
// fails sends a Fdisk::DM::SubDiskErrorMessage; the drivers that watch a volume (MD arrays,
// dynamic disks) register observers and read, through a Fdisk::DM::MessageVisitor, which member
// went bad. The subject holds its observers weakly: an observer whose owners let it go is
// destroyed and skipped by later deliveries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/mutex.h"
#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/error.h"

namespace Fdisk::DM {

class SubDiskErrorMessage;

class MessageVisitor {
public:
    virtual ~MessageVisitor() = default;
    virtual void Visit(SubDiskErrorMessage* message) {}
};

class Message {
public:
    virtual ~Message() = default;
    virtual void Accept(MessageVisitor& visitor) = 0;
    [[nodiscard]] virtual std::unique_ptr<Message> Clone() const = 0;
};

// A failed extent: a copy of its record and the error of the disk operation that failed.
class SubDiskErrorMessage : public Message {
public:
    SubDiskErrorMessage(const Extent& extent, const Error& error)
        : subDisk_(extent.subDisk),
          start_(extent.start),
          length_(extent.length),
          diskId_(extent.diskId),
          failed_(extent.IsFailed() ? 1u : 0u),
          error_(error) {}

    void Accept(MessageVisitor& visitor) override { visitor.Visit(this); }
    // The copy shares the error's record chain.
    [[nodiscard]] std::unique_ptr<Message> Clone() const override {
        return std::make_unique<SubDiskErrorMessage>(*this);
    }

    uint32_t GetSubDisk() const { return subDisk_; }
    uint64_t GetStart() const { return start_; }    // in the member's own sectors
    uint64_t GetLength() const { return length_; }  // in the member's own sectors
    uint32_t GetDiskId() const { return diskId_; }
    uint32_t GetFailed() const { return failed_; }
    const Error& GetError() const { return error_; }

private:
    uint32_t subDisk_;
    uint64_t start_;
    uint64_t length_;
    uint32_t diskId_;
    uint32_t failed_;
    Error error_;
};

template <typename T>
class ObserverInterface {
public:
    virtual ~ObserverInterface() = default;
    virtual void Notify(T message) = 0;
};

using MessageObserver = ObserverInterface<Message*>;

// The list of observers, in the order of registration.
class MessageSubject {
public:
    // With an initial observer, which is registered when it is not null.
    explicit MessageSubject(const std::shared_ptr<MessageObserver>& initial = nullptr);
    MessageSubject(const MessageSubject&) = delete;
    MessageSubject& operator=(const MessageSubject&) = delete;

    // Appends a weak reference to the observer; a null observer is ignored.
    void Register(const std::shared_ptr<MessageObserver>& observer);
    // Calls every observer that still exists, in order, holding a strong reference for the call;
    // entries whose observer is gone are skipped and stay in the list. The message is destroyed
    // when delivery ends: an observer that needs it later keeps a Clone.
    void Notify(std::unique_ptr<Message> message);

    size_t GetSize() const;

private:
    mutable Common::Mutex mutex_;  // guards the list; never held while an observer runs
    std::vector<std::weak_ptr<MessageObserver>> observers_;
};

}  // namespace Fdisk::DM
