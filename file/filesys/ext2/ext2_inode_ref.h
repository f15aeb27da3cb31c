// ext2Ref, the base of the driver's counted objects, and InodeRef, a counted reference to the one
// in-memory object of an inode. The count is a plain integer: one mounted volume is used from one
// thread at a time. When the last reference goes, the object's OnFinalRelease runs (an inode
// that lost its last link during the mount is deleted, every inode written back and forgotten).
// A failure there cannot leave the destructor: it is traced, the inode stays cached and dirty,
// and the superblock object raises the failure at its next Flush.
#pragma once

#include <cstdint>
#include <utility>

namespace roziri_ext2 {

class ext2InodeImpl;
class ext2InodeFileImpl;

class ext2Ref {
public:
    ext2Ref() = default;
    virtual ~ext2Ref();
    ext2Ref(const ext2Ref&) = delete;
    ext2Ref& operator=(const ext2Ref&) = delete;

    // The last reference went. Default: nothing.
    virtual void OnFinalRelease();

    uint32_t refCount = 0;
};

class InodeRef {
public:
    InodeRef() noexcept = default;
    explicit InodeRef(ext2InodeImpl* inode) noexcept;
    InodeRef(const InodeRef& other) noexcept : InodeRef(other.inode_) {}
    InodeRef(InodeRef&& other) noexcept : inode_(std::exchange(other.inode_, nullptr)) {}
    InodeRef& operator=(InodeRef other) noexcept {
        std::swap(inode_, other.inode_);
        return *this;
    }
    ~InodeRef() { Reset(); }

    void Reset() noexcept;
    explicit operator bool() const noexcept { return inode_ != nullptr; }
    [[nodiscard]] ext2InodeImpl* get() const noexcept { return inode_; }
    ext2InodeImpl* operator->() const noexcept { return inode_; }
    ext2InodeImpl& operator*() const noexcept { return *inode_; }
    // The regular-file object, or null for an inode of another type.
    [[nodiscard]] ext2InodeFileImpl* AsFile() const noexcept;

private:
    ext2InodeImpl* inode_ = nullptr;
};

}  // namespace roziri_ext2
