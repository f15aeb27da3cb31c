// virt_fs: the file system of a partition holder, kept as the holder's user data: the partition's
// parameters, the file-system record it was analysed into, the options of a new or converted file
// system, and the words the numeric-id interface keeps for its callers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/error.h"
#include "disk_admin/holder/user_holder_data.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"

struct da_fs_record;
class holder;

// What a caller of the layer hangs on a file system (property 109); owned by it.
class virt_fs_owner {
public:
    virtual ~virt_fs_owner() = default;
};

class virt_fs : public user_holder_data {
public:
    virt_fs() = default;
    ~virt_fs() override;

    // While no operation record is being written (the manager's record level is 0), checks
    // whether the record needs a refresh.
    void refresh() override;
    // Every field but the owner.
    [[nodiscard]] user_holder_data* clone() const override;

    // Refreshes the record (refresh_fs_record); when it changed, takes its parameters, and the
    // options' new label when one is set. changed (may be null) reports it. Empty without a
    // record. Like refresh_fs_record's, the answer has been reported unless flags asks for quiet.
    [[nodiscard]] Common::Error update_fs_info(uint32_t flags, bool* changed);

    PartitionParameters params;
    da_fs_record* fs_record = nullptr;
    FsOptions fs_options;
    uint8_t flag_a = 0;  // property 100
    uint8_t flag_b = 0;
    uint8_t flag_c = 0;       // property 182
    uint32_t extra_word = 0;  // property and command 88
    // Part of a running operation: a second edit is refused.
    uint8_t in_operation = 0;
    uint8_t extra_bytes[3] = {};  // property 313 reads the first
    // What the last applied edit of the partition was given, taken back by its next edit
    // (edit_kept says one was applied): the partition type, the wanted letter and whether it was
    // given explicitly, the new holder's flags, the requested start and size, the label text.
    bool edit_kept = false;
    uint32_t part_type = 0;
    uint8_t wanted_letter = 0;
    uint8_t explicit_letter = 0;
    uint8_t holder_flags = 0;
    uint64_t requested_start = 0;
    uint64_t requested_size = 0;
    std::u16string label;
    std::unique_ptr<virt_fs_owner> owner;
    uint32_t words[2] = {};
};

// The holder's file system, or null.
[[nodiscard]] virt_fs* holder_fs(const holder& h);
