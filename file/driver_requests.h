// The records of the control requests that the file, iterator and directory references of the
// drivers answer themselves or pass to the driver's objects. Each starts with its control_tag.
// ("SFTM" is sftm_request, "ALCM" alcm_request and "GSYP" gsyp_request of common/file.)
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "common/ustring.h"

// The tag of a request record (its first 32-bit word); 0 for none.
[[nodiscard]] inline uint32_t request_tag(const void* request) noexcept {
    uint32_t tag = 0;
    if (request != nullptr) {
        std::memcpy(&tag, request, sizeof tag);
    }
    return tag;
}

// "DMNT": writes every changed run of the volume to the device.
struct dmnt_request {
    uint32_t tag = control_tag("DMNT");
};

// "SYPR" on an NTFS volume: reads (set 0) or sets the flag that keeps system files from being
// opened by name.
struct sypr_request {
    uint32_t tag = control_tag("SYPR");
    uint8_t set = 0;
    uint8_t value = 0;  // in when set, else out
};

// "GSEC" on a file: the volume sector holding the byte at the file's position.
struct gsec_request {
    uint32_t tag = control_tag("GSEC");
    uint64_t sector = 0;  // out
    uint8_t flag = 0;     // out, cleared
};

// "GRSQ" on an iterator: the entry's security data. On success the driver puts the address of a
// block it made with new uint8_t[] in `data` and the block's size in `length`; the caller owns the
// block. No block, or a length of 0, means the entry has none.
struct grsq_request {
    uint32_t tag = control_tag("GRSQ");
    uintptr_t data = 0;   // out
    uint32_t length = 0;  // out
};

// "SRSQ" on a directory: gives the named entry the security data at `data`; the caller keeps the
// data.
struct srsq_request {
    uint32_t tag = control_tag("SRSQ");
    const char16_t* name = nullptr;
    uintptr_t data = 0;
    uint32_t length = 0;
};

// "CMPR" on a file (or on a directory, for itself): what is written afterwards is stored
// compressed (on = 1) or not.
struct cmpr_request {
    uint32_t tag = control_tag("CMPR");
    uint32_t on = 1;
};

// "CRPT" on a directory: the named entry stores what is written afterwards encrypted (on = 1) or
// not.
struct crpt_request {
    uint32_t tag = control_tag("CRPT");
    const char16_t* name = nullptr;
    uint32_t on = 1;
};

// "SSFN" on a drive-letter directory: sets the short name of the entry with the long name.
struct ssfn_request {
    uint32_t tag = control_tag("SSFN");
    const char16_t* long_name = nullptr;
    const char16_t* short_name = nullptr;
};

// "MKFF" on a drive-letter root: the driver moves the two named files of the root directory to
// its first entries (the second name may be null).
struct mkff_request {
    uint32_t tag = control_tag("MKFF");
    const char16_t* first_name = nullptr;
    const char16_t* second_name = nullptr;
};

// "DFRG" on a file: the driver moves what holds the file's first `length` bytes into one run.
struct dfrg_request {
    uint32_t tag = control_tag("DFRG");
    int64_t length = 0;
};

// "ARID" on a directory: the identity of the source the directory belongs to. Directories of one
// source answer the same text; a directory that does not answer leaves it empty.
struct arid_request {
    uint32_t tag = control_tag("ARID");
    std::string identity;  // out
};

// "GTMS" on a directory entry of a reference container: the name masks that the designated
// location is selected with, and whether they say what to take (mode 1) or what to leave out (0).
struct gtms_request {
    uint32_t tag = control_tag("GTMS");
    std::vector<UString>* masks = nullptr;  // out, appended to
    uint8_t mode = 1;                       // out
};
