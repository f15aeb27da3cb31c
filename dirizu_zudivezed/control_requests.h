// The control requests the file relocation sends to files, entries and directories, under the
// names the move objects use. The records themselves are declared once, with the file objects
// ("SFTM") and the driver references ("GRSQ", "SRSQ", "CMPR", "CRPT", "ALCM"); "GSYP" is the
// posix_dir's record, which the drivers answer too.
#pragma once

#include "common/file/file_object.h"
#include "common/file/posix_dir.h"
#include "file/driver_requests.h"

namespace dirizu_zudivezed {

// time_a: last write, time_b: creation, time_c: last access (milliseconds since 1970).
using SetFileTimesRequest = sftm_request;
using GetSecurityRequest = grsq_request;
using SetSecurityRequest = srsq_request;
using SetCompressionRequest = cmpr_request;
using SetEncryptionRequest = crpt_request;
// A driver names its volume in `volume`; a posix_dir leaves it 0 and gives the device numbers in
// `major` and `minor`.
using GetVolumeDeviceRequest = gsyp_request;
using AllocationMapRequest = alcm_request;

}  // namespace dirizu_zudivezed
