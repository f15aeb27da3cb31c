#include "fdisk/ver2/disk.h"

#include "fdisk/ver2/disk_keys.h"

namespace Fdisk {

Disk::Disk() {
    // A fresh container cannot refuse a write; the results carry nothing to act on.
    NamedVars::VarContainer& vars = GetVars();
    (void)vars.Set(Keys::SectorSize, 0u);
    (void)vars.Set(Keys::BIOS_NUMBER, 0);
    (void)vars.Set(Keys::AdvancedLocusKey, AdvancedLocus());
    (void)vars.Set(Keys::HDInterfaceTypeKey, HDInterfaceType());
    (void)vars.Set(Keys::HDInterfaceHost, 0u);
    (void)vars.Set(Keys::HDInterfaceBus, 0u);
    (void)vars.Set(Keys::HDInterfaceTarget, 0u);
    (void)vars.Set(Keys::Model, std::string());
    (void)vars.Set(Keys::PhysicalName, UString());
    (void)vars.Set(Keys::HWSerialNumber, UString());
    (void)vars.Set(Keys::NtSerial, 0u);
    (void)vars.Set(Keys::Ordinal, 0u);
}

}  // namespace Fdisk
