// Fdisk::Master: the program-wide registry at the root of the disk model. It owns every stage
// under its id; destroying it tears down the whole model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/id_object.h"

namespace Fdisk {

class Master {
public:
    class Error : public Fdisk::Error {
    public:
        using Fdisk::Error::Error;
    };

    // Discards an existing registry, creates a new one with its real stage, returns that id.
    static uint32_t Create();
    // Deletes every registered object in id order, then the registry.
    static void Destroy();
    // The registry, or null before Create.
    static Master* Instance();

    uint32_t GetRealStageId() const { return realStageId_; }
    // The registered object; an unknown id throws Master::Error 0x101B59.
    IdObject& Get(uint32_t id) const;
    // Takes ownership; an object registered under the same id is deleted first.
    uint32_t Add(std::unique_ptr<IdObject> object);
    // Deletes the object; an unknown id returns 0x101B59.
    [[nodiscard]] Fdisk::Error Remove(uint32_t id);

    ~Master();

private:
    Master() = default;

    std::map<uint32_t, std::unique_ptr<IdObject>> objects_;
    uint32_t realStageId_ = 0;
};

}  // namespace Fdisk
