#include "products/oss/restore/partition_mapping.h"

#include <vector>

#include "products/oss/workspace/computers_workspace.h"

namespace oss {

namespace {

bool same(partition_identifier* a, partition_identifier* b) {
    return a != nullptr && b != nullptr && a->matches(*b);
}

bool same(disk_identifier* a, disk_identifier* b) {
    return a != nullptr && b != nullptr && a->matches(*b);
}

// Calls visit with every partition of the computer, disks and partitions in order.
template <typename Visit>
void each_partition(computer_info& computer, Visit visit) {
    for (auto disks = computer.disks(); disks->valid(); disks->next()) {
        auto disk = disks->current();
        if (!disk)
            continue;
        for (auto parts = disk->partitions(); parts->valid(); parts->next()) {
            auto part = parts->current();
            if (part && !visit(part))
                return;
        }
    }
}

}  // namespace

std::unique_ptr<partition_info> map_partition(computer_info& computer, partition_info& old,
                                              mapping_mode mode, partition_info* repaired,
                                              disk_info* disk) {
    auto oldId = old.identifier();
    if (!oldId)
        return nullptr;
    std::unique_ptr<partition_info> found;
    if (mode == mapping_mode::same_object) {
        each_partition(computer, [&](std::unique_ptr<partition_info>& part) {
            if (!same(part->identifier().get(), oldId.get()))
                return true;
            found = std::move(part);
            return false;
        });
        return found;
    }
    std::vector<std::unique_ptr<partition_info>> copies;
    each_partition(computer, [&](std::unique_ptr<partition_info>& part) {
        if (same(part->source_identifier().get(), oldId.get()))
            copies.push_back(std::move(part));
        return true;
    });
    if (copies.empty())
        return nullptr;
    if (copies.size() == 1)
        return std::move(copies.front());
    if (repaired != nullptr) {
        auto wanted = repaired->identifier();
        for (auto& copy : copies)
            if (same(copy->identifier().get(), wanted.get()))
                return std::move(copy);
    }
    if (disk != nullptr) {
        auto wanted = disk->identifier();
        for (auto& copy : copies) {
            auto on = copy->disk();
            if (on && same(on->identifier().get(), wanted.get()))
                return std::move(copy);
        }
    }
    return std::move(copies.front());
}

std::unique_ptr<partition_info> find_partition(computers_workspace& workspace,
                                               partition_identifier* id) {
    if (id == nullptr)
        return nullptr;
    for (auto computers = workspace.computers(); computers->valid(); computers->next()) {
        auto computer = computers->current();
        if (!computer)
            break;
        std::unique_ptr<partition_info> found;
        each_partition(*computer, [&](std::unique_ptr<partition_info>& part) {
            if (!same(part->identifier().get(), id))
                return true;
            found = std::move(part);
            return false;
        });
        if (found)
            return found;
    }
    return nullptr;
}

}  // namespace oss
