// FXQUserDAOperation: a custom step that the application plugs into the disk-administration
// layer's pending operations. Every living operation is kept in one process-wide registry, in
// creation order, under the smallest positive id no other living operation has. The layer's
// worker thread looks operations up while the GUI thread may create or delete them, so every
// access to the registry (creation, deletion, the look-ups) holds the registry's one mutex.
#pragma once

#include <cstddef>
#include <cstdint>

class FXQUserDAOperation {
public:
    FXQUserDAOperation();
    virtual ~FXQUserDAOperation();
    FXQUserDAOperation(const FXQUserDAOperation&) = delete;
    FXQUserDAOperation& operator=(const FXQUserDAOperation&) = delete;

    // The operation's value for the layer; 0 here.
    virtual int32_t value();
    // Nothing here; nothing calls it.
    virtual void reset();
    // Whether the layer may go on with the operation; true here.
    virtual bool proceed();

    [[nodiscard]] int32_t getId() const noexcept { return id_; }
    [[nodiscard]] uint32_t getKey() const;
    // The key by which the layer releases the operation.
    void setKey(uint32_t key);

    // The first operation in registry order with the id or the key, or null.
    [[nodiscard]] static FXQUserDAOperation* findById(int32_t id);
    [[nodiscard]] static FXQUserDAOperation* findByKey(uint32_t key);
    [[nodiscard]] static size_t count();

private:
    // The first living operation that matches, under the registry's mutex.
    template <class Match>
    static FXQUserDAOperation* findFirst(Match match);

    int32_t id_ = 0;
    uint32_t key_ = 0;
};
