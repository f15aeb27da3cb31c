/*
 * Binds a computer's teardown and rescan to the disk model's free functions.
 */
#include "disk_admin/computer/plain_computer.h"

#include "disk_admin/computer/holder_operations.h"
#include "disk_admin/computer/volume_rescan.h"

plain_computer::~plain_computer() {
    release_model_computer(*this);
}

void plain_computer::destroy() {
    if (!keeps_tables())
        delete_all_holders(*this);
    before_destroy();
    da_computer::destroy();
}

bool plain_computer::rescan_volumes() {
    // The leading :: is needed because the member hides the free function.
    return ::rescan_volumes(this);
}

Fdisk::LocalComputer* plain_computer::model_computer() {
    return &da_model_computer(*this);
}
