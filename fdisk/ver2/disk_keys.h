// Property keys of disks: what a disk is and where it sits on its controller.
#pragma once

#include <string>

#include "common/ustring.h"
#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/hd_interface_type.h"
#include "fdisk/ver2/keys.h"

namespace Fdisk::Keys {

// Disk's constructor stores 0 here, so rule out 0 before dividing by it.
static const Key<unsigned int> SectorSize("SectorSize");
// The suffix keeps the constant from hiding the type AdvancedLocus inside this namespace; the
// string goes without it.
static const Key<AdvancedLocus> AdvancedLocusKey("AdvancedLocus");
static const Key<int> BIOS_NUMBER("BIOS_NUMBER");
static const Key<HDInterfaceType> HDInterfaceTypeKey("HDInterfaceType");
static const Key<unsigned int> HDInterfaceHost("HDInterfaceHost");
static const Key<unsigned int> HDInterfaceBus("HDInterfaceBus");
static const Key<unsigned int> HDInterfaceTarget("HDInterfaceTarget");
static const Key<std::string> Model("Model");
static const Key<UString> PhysicalName("PhysicalName");
static const Key<UString> HWSerialNumber("HWSerialNumber");
static const Key<unsigned int> NtSerial("NtSerial");
static const Key<unsigned int> Ordinal("Ordinal");
// Unlike the keys above, this one and Minor get no default from Disk's constructor, so a reader
// must allow for their absence.
static const Key<int> Major("Major");
static const Key<int> Minor("Minor");

}  // namespace Fdisk::Keys
