/*
 * Deletes the volume from inside its own member, so nobody may touch it after the last release.
 */
#include "disk_admin/holder/holder_volume.h"

void holder_volume::release() {
    if (--refcount_ == 0)
        delete this;
}
