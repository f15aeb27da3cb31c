#include "common/file/file_identifier.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// One allocation: the header, the name with its terminator, then the extra bytes.
struct the_identifier::Block {
    std::atomic<int32_t> count;
    const uint8_t* extra;
    size_t extraLength;
    size_t nameLength;  // code units, terminator excluded

    const char16_t* name() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

namespace {

// The shared block of the empty identifier; it is never freed.
struct EmptyBlock {
    the_identifier::Block header{{1}, nullptr, 0, 0};
    char16_t terminator = 0;
};
EmptyBlock gEmptyBlock;

the_identifier::Block* empty_block() {
    gEmptyBlock.header.count.fetch_add(1, std::memory_order_relaxed);
    return &gEmptyBlock.header;
}

void release_block(the_identifier::Block* block) {
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) == 1 && block != &gEmptyBlock.header) {
        block->~Block();
        std::free(block);
    }
}

}  // namespace

file_identifier::~file_identifier() = default;

the_identifier::the_identifier(const char16_t* name, const void* extra,
                               size_t extraLength) noexcept {
    size_t nameLength = 0;
    if (name != nullptr) {
        while (name[nameLength] != 0) {
            ++nameLength;
        }
    }
    if (extra == nullptr) {
        extraLength = 0;
    }
    if (nameLength == 0 && extra == nullptr) {
        block_ = empty_block();
        return;
    }
    const size_t nameBytes = (nameLength + 1) * sizeof(char16_t);
    void* memory = std::malloc(sizeof(Block) + nameBytes + extraLength);
    if (memory == nullptr) {
        block_ = empty_block();
        valid_ = false;
        return;
    }
    auto* block = new (memory) Block{{1}, nullptr, extraLength, nameLength};
    auto* bytes = reinterpret_cast<uint8_t*>(block + 1);
    if (nameLength != 0) {
        std::memcpy(bytes, name, nameLength * sizeof(char16_t));
    }
    std::memset(bytes + nameLength * sizeof(char16_t), 0, sizeof(char16_t));
    if (extra != nullptr) {
        if (extraLength != 0) {
            std::memcpy(bytes + nameBytes, extra, extraLength);
        }
        block->extra = bytes + nameBytes;
    }
    block_ = block;
}

the_identifier::the_identifier(const the_identifier& other) noexcept
    : file_identifier(other), block_(other.block_), valid_(other.valid_) {
    block_->count.fetch_add(1, std::memory_order_relaxed);
}

// The new block is counted before the old one is released: assigning to itself keeps it.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
the_identifier& the_identifier::operator=(const the_identifier& other) noexcept {
    other.block_->count.fetch_add(1, std::memory_order_relaxed);
    release_block(block_);
    block_ = other.block_;
    valid_ = other.valid_;
    return *this;
}

the_identifier::~the_identifier() {
    release_block(block_);
}

file_identifier* the_identifier::clone() const {
    return new (std::nothrow) the_identifier(*this);
}

const char16_t* the_identifier::name() const noexcept {
    return block_->name();
}

const void* the_identifier::extra() const noexcept {
    return block_->extra;
}

size_t the_identifier::extra_length() const noexcept {
    return block_->extraLength;
}
