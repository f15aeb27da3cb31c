// The repair object of one execution of the pending operations.
#pragma once

#include <memory>

#include "products/oss/restore/boot_restore.h"

namespace oss {

// Forward declarations are enough here because the class uses these types only by reference, by
// pointer or inside a unique_ptr.
class computer_info;
class disk_info;
class grub_info;
class partition_info;
class nt_boot_parser;

class boot_restore_impl : public boot_restore {
public:
    boot_restore_impl() = default;
    // Defined out of line because deleting grub_ needs the complete grub_info, which is only
    // declared here.
    ~boot_restore_impl() override;
    boot_restore_impl(const boot_restore_impl&) = delete;
    boot_restore_impl& operator=(const boot_restore_impl&) = delete;

    // Must run on the same object before restore_boot: what it records has to survive the
    // operations in between, and each callback obtains its own workspace.
    void collect_info(computers_workspace& workspace) override;
    void restore_boot(computers_workspace& workspace) override;

private:
    void unique_signatures(computer_info& computer);
    void repair_boot_files(computer_info& computer);
    void repair_parser(nt_boot_parser& parser, partition_info& part, partition_info* self,
                       partition_info* source);
    void repair_grub(computer_info& computer);
    void repair_registry(computer_info& computer);

    // Null until set; before_execute carries on after a failed recording, so restore_boot may find
    // it empty.
    std::unique_ptr<computers_workspace> offline_;  // the layout before the operations
    // Not owned, unlike offline_.
    computers_workspace* live_ = nullptr;           // only during restore_boot
    std::unique_ptr<grub_info> grub_;
};

}  // namespace oss
