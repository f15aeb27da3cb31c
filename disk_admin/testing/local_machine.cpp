/*
 * Replaces process-wide state for the length of a test and puts it back afterwards. LocalMachine
 * swaps in a sandbox root and a device environment and keeps a copy of the scan settings; its
 * destructor waits for the change listener before it undoes any of that. ModelStage does the same
 * kind of pairing for the disk model's master.
 */
#include "disk_admin/testing/local_machine.h"

#include <chrono>
#include <thread>

#include "disk_admin/computer/change_listener.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/local/local_disk.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"

namespace DaTesting {

uint64_t Settled() {
    uint64_t count = change_listener_messages_applied();
    // Gives up after 25 rounds of 200 ms, about 5 seconds, and then answers the latest count even
    // if messages are still being applied.
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const uint64_t now = change_listener_messages_applied();
        if (now == count)
            break;
        count = now;
    }
    return count;
}

LocalMachine::LocalMachine() : root_(box_.path()), settings_(device_scan_settings()) {
    environment_ = std::make_unique<device_environment>();
    previous_ = device_environment::replace_instance(environment_.get());
}

LocalMachine::~LocalMachine() {
    // Nothing may still read the sandbox when the root goes back.
    (void)Settled();
    if (da_computer* local = da_local_computer())
        local->destroy();
    // The old environment goes back before the members are destroyed, so the instance pointer does
    // not outlast environment_. The root and the sandbox go last, being declared first.
    device_environment::replace_instance(previous_);
    device_scan_settings() = settings_;
}

std::map<std::string, disk_u*> DisksByPath(const da_computer& computer) {
    std::map<std::string, disk_u*> disks;
    // Disks that are not disk_u are skipped; if two share a text, the later one in the list wins.
    for (stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk())
        if (auto* local = dynamic_cast<disk_u*>(d))
            disks[local->info_text()] = local;
    return disks;
}

ModelStage::ModelStage() {
    Fdisk::InstallSchemeDrivers();
    id_ = Fdisk::Master::Create();
    (void)Fdisk::GetStage(id_).CreateLocalComputer();
}

ModelStage::~ModelStage() {
    Fdisk::Master::Destroy();
}

}  // namespace DaTesting
