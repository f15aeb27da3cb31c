/*
 * Keeps the single registry in a function-local static pointer and adds, finds and deletes the
 * objects it owns by id. Create fills a new registry before publishing it, so Instance stays null
 * until the real stage is in.
 */
#include "fdisk/ver2/master.h"

#include "fdisk/ver2/stage.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagGet = 0x4F2D8A61B09C0001ull;
constexpr uint64_t kTagRemove = 0x4F2D8A61B09C0002ull;

std::unique_ptr<Master>& TheMaster() {
    static std::unique_ptr<Master> master;
    return master;
}
}  // namespace

uint32_t Master::Create() {
    Destroy();
    std::unique_ptr<Master> master(new Master());
    auto stage = std::make_unique<RealStage>();
    master->realStageId_ = stage->GetId();
    master->Add(std::move(stage));
    TheMaster() = std::move(master);
    return TheMaster()->realStageId_;
}

void Master::Destroy() {
    // Emptying the global pointer first makes Instance return null while the objects' destructors
    // run.
    std::unique_ptr<Master> master = std::move(TheMaster());
    master.reset();
}

Master* Master::Instance() {
    return TheMaster().get();
}

Master::~Master() {
    // Objects go in id order, each through its virtual destructor.
    for (auto& [id, object] : objects_)
        object.reset();
}

IdObject& Master::Get(uint32_t id) const {
    auto it = objects_.find(id);
    if (it == objects_.end())
        throw Error(kTagGet, Codes::kNoObject);
    return *it->second;
}

uint32_t Master::Add(std::unique_ptr<IdObject> object) {
    const uint32_t id = object->GetId();
    auto it = objects_.find(id);
    if (it != objects_.end()) {
        // Without the release, the pointer passed in would delete the object that the map still
        // holds.
        if (it->second.get() == object.get()) {
            (void)object.release();  // the same object again: already ours
            return id;
        }
        objects_.erase(it);
    }
    objects_.emplace(id, std::move(object));
    return id;
}

Fdisk::Error Master::Remove(uint32_t id) {
    auto it = objects_.find(id);
    if (it == objects_.end())
        return Error(kTagRemove, Codes::kNoObject);
    // The id leaves the map before the object dies, so a destructor that looks it up finds no
    // entry rather than a null one.
    std::unique_ptr<IdObject> object = std::move(it->second);
    objects_.erase(it);
    object.reset();
    return Fdisk::Error();
}

}  // namespace Fdisk
