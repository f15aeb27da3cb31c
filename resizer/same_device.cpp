#include "resizer/same_device.h"

#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/simple_disk.h"

namespace resizer {

Fdisk::SimpleDisk* UnderlyingDevice(Fdisk::SimpleDisk* disk) {
    // A view may wrap another view; a chain is short, but stop on a loop all the same.
    for (int depth = 0; depth < 64; ++depth) {
        auto* view = dynamic_cast<Fdisk::SimpleDiskRestricted*>(disk);
        if (view == nullptr || view->GetWrapped() == nullptr) {
            break;
        }
        disk = view->GetWrapped();
    }
    return disk;
}

bool SameDevice(Fdisk::SimpleDisk* a, Fdisk::SimpleDisk* b) {
    a = UnderlyingDevice(a);
    b = UnderlyingDevice(b);
    if (a == nullptr || b == nullptr) {
        return false;
    }
    if (a == b) {
        return true;
    }
    auto* imageA = dynamic_cast<Fdisk::ImageFileDisk*>(a);
    auto* imageB = dynamic_cast<Fdisk::ImageFileDisk*>(b);
    return imageA != nullptr && imageB != nullptr && imageA->GetIdentity() == imageB->GetIdentity();
}

}  // namespace resizer
