// Who else uses a disk of the machine. A program that has the whole disk's node open keeps the
// disk busy, as does a kernel user that claimed it (a RAID array or a mapped device over it, swap).
// The kernel's mounts of the disk's partitions do not: they are the volumes' business, which the
// volume lock deals with one volume at a time (the user may dismount them there).
#pragma once

#include <string>

namespace DiskUsers {

struct User {
    enum class Kind {
        kNone,         // nobody else: the disk is free for the program
        kThisProgram,  // another process of this very program
        kProgram,      // another program, named by `name`
        kUnnamed,      // someone the program cannot name
    };
    Kind kind = Kind::kNone;
    std::string name;
};

// The other user of the disk node `diskPath` (a boot-medium path). Image files and nodes that
// cannot be examined have none.
[[nodiscard]] User Of(const std::string& diskPath);

}  // namespace DiskUsers
