// The driver kinds of the partition schemes, as far as the disk-model core uses them: each kind's
// visitor dispatch, and the disk groups of the dynamic-disk driver. The schemes' drivers derive
// from these and implement the rest of Fdisk::PSDriver; the raw, MBR, GPT, Apple and MD drivers
// are whole classes of their own (raw/ps_raw_driver.h, mbr/ps_mbr_driver.h, gpt/ps_gpt_driver.h,
// applept/ps_apple_driver.h, md/ps_md_driver.h).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "fdisk/ver2/applept/ps_apple_driver.h"
#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/md/ps_md_driver.h"
#include "fdisk/ver2/ps_driver.h"
#include "fdisk/ver2/raw/ps_raw_driver.h"

namespace Fdisk {

class PSLdmDriver : public PSDriver {
public:
    void Accept(PSDriverVisitor& visitor) override;
    // The driver's disk groups in their order, each as the set of its member disk ids.
    virtual std::vector<std::set<uint32_t>> GetDiskGroupMembers() const = 0;
};

}  // namespace Fdisk
