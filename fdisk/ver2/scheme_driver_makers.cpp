/*
 * Fills a table with one maker per partition scheme and hands it to the driver factory. Filling
 * the table builds no driver; each call of a maker returns a new one that the caller owns.
 */
#include "fdisk/ver2/scheme_driver_makers.h"

#include <memory>

#include "fdisk/ver2/scheme_drivers.h"

namespace Fdisk {

PSDriverMakers SchemeDriverMakers() {
    PSDriverMakers makers;
    makers.raw = [] { return std::make_unique<PSRawDriver>(); };
    makers.mbr = [] { return std::make_unique<PSMbrDriver>(); };
    makers.gpt = [] { return std::make_unique<PSGptDriver>(); };
    makers.apple = [] { return std::make_unique<PSAppleDriver>(); };
    makers.md = [] { return std::make_unique<PSMDDriver>(); };
    makers.ldm = [] { return std::make_unique<PSLdmDriver>(); };
    return makers;
}

void InstallSchemeDrivers() {
    SetDriverMakers(SchemeDriverMakers());
}

}  // namespace Fdisk
