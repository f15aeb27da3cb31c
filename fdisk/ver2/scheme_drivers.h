// The driver kinds of the partition schemes, as far as the disk-model core uses them. Each scheme's
// driver is a whole class of its own (raw/ps_raw_driver.h, mbr/ps_mbr_driver.h,
// gpt/ps_gpt_driver.h, applept/ps_apple_driver.h, md/ps_md_driver.h, ldm/ps_ldm_driver.h).
#pragma once

#include "fdisk/ver2/applept/ps_apple_driver.h"
#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/ldm/ps_ldm_driver.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/md/ps_md_driver.h"
#include "fdisk/ver2/ps_driver.h"
#include "fdisk/ver2/raw/ps_raw_driver.h"
