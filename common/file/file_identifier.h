// Opaque identifiers of directory entries, and the_identifier, the identifier that holds an
// entry's name and optional extra bytes (POSIX iterators put the entry's narrow name there).
#pragma once

#include <cstddef>
#include <cstdint>

class file_identifier {
public:
    virtual ~file_identifier();
    // A new identifier of the same entry, owned by the caller; null when memory is short.
    [[nodiscard]] virtual file_identifier* clone() const = 0;
};

class the_identifier : public file_identifier {
public:
    // A null name counts as empty. An empty name without extra bytes shares one static block.
    // When memory is short the identifier falls back to that empty block (see valid()).
    explicit the_identifier(const char16_t* name, const void* extra = nullptr,
                            size_t extraLength = 0) noexcept;
    the_identifier(const the_identifier& other) noexcept;
    the_identifier& operator=(const the_identifier& other) noexcept;
    ~the_identifier() override;

    [[nodiscard]] file_identifier* clone() const override;

    [[nodiscard]] const char16_t* name() const noexcept;
    // The extra bytes, or null when there are none.
    [[nodiscard]] const void* extra() const noexcept;
    [[nodiscard]] size_t extra_length() const noexcept;
    // False when the identifier could not store what it was given.
    [[nodiscard]] bool valid() const noexcept { return valid_; }
    // Whether two identifiers share one block (copies and clones do).
    [[nodiscard]] bool shares_block_with(const the_identifier& other) const noexcept {
        return block_ == other.block_;
    }

    struct Block;

private:
    Block* block_;
    bool valid_ = true;
};
