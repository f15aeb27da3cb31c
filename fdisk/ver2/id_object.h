// Fdisk::IdObject: the program-wide 32-bit identifier through which the disk model's objects
// refer to each other. Identifiers count up from 1 and are never reused during a run.
#pragma once

#include <cstdint>

namespace Fdisk {

class IdObject {
public:
    IdObject();  // takes a new identifier
    explicit IdObject(uint32_t id) : id_(id) {}
    IdObject(const IdObject&) = default;  // a copy is the same logical object
    IdObject& operator=(const IdObject&) = default;
    virtual ~IdObject();

    uint32_t GetId() const { return id_; }
    // For objects that take over a known identifier (a disk standing for an existing one).
    void SetId(uint32_t id) { id_ = id; }

    bool operator==(const IdObject& other) const { return id_ == other.id_; }

    // The next identifier of the program-wide counter; any thread may take one.
    static uint32_t NewId();

private:
    uint32_t id_;
};

}  // namespace Fdisk
