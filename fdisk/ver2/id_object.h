// Fdisk::IdObject: the program-wide 32-bit identifier through which the disk model's objects
// refer to each other. Identifiers count up from 1 and are never reused during a run; those
// reserved for objects that take over an outside number are skipped.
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

    // The next identifier of the program-wide counter; any thread may take one. Identifiers
    // reserved at the time are passed over.
    static uint32_t NewId();
    // Identifiers that objects take over from outside the counter (the disks standing for the
    // older layer's disks take its serial ids) are reserved while such an object lives, so that
    // no object made from the counter meanwhile (a disk a driver builds) gets the same one. Each
    // reservation is counted and given back once.
    static void ReserveId(uint32_t id);
    static void ReleaseId(uint32_t id);

private:
    uint32_t id_;
};

}  // namespace Fdisk
