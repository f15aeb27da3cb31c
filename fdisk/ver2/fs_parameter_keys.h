// Keys of the parameters that formatting a volume reads from the operation's container. The
// value types are binding: the reads check them exactly.
#pragma once

#include <string>

#include "common/ustring.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/partition_parameters.h"

namespace Fdisk::Keys::FsParameter {

static const Key<fs_type> FS("FS");
static const Key<unsigned char> BlockSize("BlockSize");
static const Key<unsigned short> ReservedSectors("ReservedSectors");
static const Key<unsigned char> FATCount("FATCount");
static const Key<unsigned short> RootSize("RootSize");
static const Key<bool> Enable64KClusters("Enable64KClusters");
static const Key<unsigned long> BytesPerInode("BytesPerInode");
static const Key<unsigned long> FSOptions("FSOptions");
static const Key<unsigned long> FSOptionsMask("FSOptionsMask");
static const Key<bool> DisableFitting("DisableFitting");
static const Key<bool> MinimizeSize("MinimizeSize");
static const Key<bool> NewSerialNumber("NewSerialNumber");
static const Key<bool> SetVolumeLabel("SetVolumeLabel");
// Narrow text, unlike the FsStateLabel value that the state keys hold under the same name.
// FsOptions keeps it in kLabelSize bytes with the terminating zero, so 63 characters fit.
static const Key<std::string> VolumeLabel("VolumeLabel");
// A writer must store an unsigned long here, although the FsOptions field is a uint64_t.
static const Key<unsigned long> ExtPartitionStart("ExtPartitionStart");
static const Key<bool> DoNotFixGeometry("DoNotFixGeometry");
// FsOptions holds only a pointer to such text, so the string behind it has to outlive the content
// job.
static const Key<UString> MergeDirName("MergeDirName");
static const Key<FsProgressCallback> Callback("Callback");

}  // namespace Fdisk::Keys::FsParameter
