// fdisk_object: the root of the layer's computers. Its life tag tells at a glance what state an
// object is in: constructed, registered in the computer list, being destroyed, destroyed.
#pragma once

#include <cstdint>

// A tag of four ASCII letters as the little-endian word of its bytes.
[[nodiscard]] constexpr uint32_t fdisk_object_tag(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) | uint32_t(uint8_t(letters[1])) << 8 |
           uint32_t(uint8_t(letters[2])) << 16 | uint32_t(uint8_t(letters[3])) << 24;
}

class fdisk_object {
public:
    static constexpr uint32_t kConstructed = fdisk_object_tag("STCS");
    static constexpr uint32_t kRegistered = fdisk_object_tag("MYCS");
    static constexpr uint32_t kDestroying = fdisk_object_tag("MYDS");
    static constexpr uint32_t kDestroyed = fdisk_object_tag("STDS");

    fdisk_object() = default;
    virtual ~fdisk_object() { life_tag_ = kDestroyed; }
    fdisk_object(const fdisk_object&) = delete;
    fdisk_object& operator=(const fdisk_object&) = delete;

    // Marks the object as being destroyed and deletes it.
    virtual void destroy() {
        life_tag_ = kDestroying;
        delete this;
    }

    [[nodiscard]] uint32_t life_tag() const { return life_tag_; }
    void set_life_tag(uint32_t tag) { life_tag_ = tag; }

private:
    uint32_t life_tag_ = kConstructed;
};
