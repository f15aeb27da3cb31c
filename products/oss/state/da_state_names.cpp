/*
 * Translates command ids and file-system codes to their names in the state text and back, using
 * two constant tables. Each lookup walks its table from the first row until a row matches or the
 * terminator's null name is reached, then returns the other field of the row where it stopped. A
 * miss therefore needs no branch of its own: the terminator row supplies the result. The header
 * has to be included here, because its extern declarations give these const arrays external
 * linkage; without them they would be local to this file.
 */
#include "products/oss/state/da_state_names.h"

#include <cstring>

// Ids rise through the table but have gaps, such as 1, 22 and 35 to 37, so an id is not an index:
// id 23 stands at index 21. A new row must go before the terminator and kDaCommandNameCount must
// grow with it, or the initializer no longer fits the array. Names are matched exactly, so
// respelling one makes texts that carry the old spelling resolve to id 0. A name must also hold no
// "=" and no byte below 33, or da_state_tokenizer would split it into several tokens.
const da_command_name da_command_names[kDaCommandNameCount + 1] = {
    {0, "unknown"}, {2, "active"}, {3, "archive_check"},
    {4, "archive_pit_next"}, {5, "clear_flags"}, {6, "computer_archive"},
    {7, "computer_local"}, {8, "context"}, {9, "context_none"},
    {10, "copy"}, {11, "copy_create"}, {12, "create"},
    {13, "delete"}, {14, "easy_vol_disk"}, {15, "file_start"},
    {16, "flush"}, {17, "next_disk"}, {18, "next_full"},
    {19, "next_iter"}, {20, "open_local"}, {21, "sync_disks"},
    {23, "archive_check_now"}, {24, "backup_discard"}, {25, "backup_fast_check"},
    {26, "check"}, {27, "close_computer"}, {28, "disk_check"},
    {29, "fast_check"}, {30, "flag"}, {31, "flush_resizes"},
    {32, "flush_cache"}, {33, "next_sort"}, {34, "push_sort"},
    {38, "archive_pit_cur"}, {39, "archive_pit_uuid"}, {40, "clear_disk"},
    {41, "computer"}, {42, "computer_remote"}, {43, "computer_emulated"},
    {44, "copy_disk"}, {45, "copy_geometry"}, {46, "copy_mbr"},
    {47, "copy_mbr_lite"}, {48, "current"}, {49, "cur_disk"},
    {50, "disk_bios_num"}, {51, "disk_num"}, {52, "disk_data"},
    {53, "disk_tervane_num"}, {54, "easy_vol_show"}, {55, "file_delete"},
    {56, "file_rename"}, {57, "find_dir"}, {58, "find_interior"},
    {59, "hidden"}, {60, "holder"}, {61, "id"},
    {62, "label"}, {63, "lba_flag"}, {64, "letter"},
    {65, "merge_init"}, {66, "merge_params"}, {67, "merge_set_path"},
    {68, "merge_start"}, {69, "op_mark"}, {70, "open_archive"},
    {71, "open_remote"}, {72, "open_emulated"}, {73, "path"},
    {74, "pop"}, {75, "push"}, {76, "split_add_path"},
    {77, "split_del_path"}, {78, "split_init"}, {79, "split_params"},
    {80, "split_percent"}, {81, "split_start"}, {82, "strid_computer"},
    {83, "strid_disk"}, {84, "strid_partition"}, {85, "sup_index"},
    {86, "system_restore"}, {87, "type"}, {88, "user_data"},
    {89, "user_property"}, {90, "vol_system_restore"}, {91, "wipe"},
    {93, "index"}, {95, "clone"}, {96, "format"},
    {97, "disk"}, {98, "target"}, {99, "begin"},
    {100, "bigend"}, {101, "block"}, {102, "block128"},
    {103, "boot"}, {104, "fats"}, {105, "fs"},
    {106, "inode_bytes"}, {107, "merge"}, {108, "merge_copy"},
    {109, "merge_dir"}, {110, "nofit"}, {111, "opt_fat12"},
    {112, "opt_ext2_sparse_super"}, {113, "opt_ext2_filetype"}, {114, "opt_ext2_dir_prealloc"},
    {115, "opt_ext2_dir_index"}, {116, "opt_reiserfs_3_5"}, {117, "opt_xfs_4"},
    {118, "primary"}, {119, "root_entries"}, {120, "size"},
    {121, "undelete"}, {125, "archive_speed"}, {126, "backup_close"},
    {127, "backup_commit"}, {128, "backup_disk"}, {129, "backup_op_mode"},
    {130, "backup_params"}, {131, "backup_part"}, {132, "backup_prelock"},
    {133, "backup_speed"}, {134, "backup_vss"}, {135, "cancel_flag"},
    {137, "consistency"}, {138, "deact_part"}, {139, "discard_redo"},
    {140, "disk_bios_num_emu"}, {141, "disk_bios_num_emu_active"}, {142, "disk_has_bios_num_emu"},
    {143, "disk_lock"}, {144, "disk_lock_skip"}, {145, "disk_migrated"},
    {146, "disk_next"}, {147, "disk_restored"}, {148, "error"},
    {149, "lock"}, {150, "lock_force_reboot"}, {151, "lock_part_struc"},
    {152, "mount_letter"}, {153, "no_relock"}, {154, "op_merge"},
    {155, "op_mode"}, {156, "op_next"}, {157, "op_part"},
    {158, "original"}, {159, "progress_check"}, {160, "refresh_allow"},
    {161, "refresh_prevent"}, {162, "restored"}, {163, "sort_advanced"},
    {164, "sort_computer"}, {165, "sort_descending"}, {166, "sort_disk"},
    {167, "sort_letters"}, {168, "sort_method"}, {169, "sort_number"},
    {170, "sort_numbers"}, {171, "sort_skipfree"}, {172, "stack_mark"},
    {173, "store_resizes"}, {174, "strid"}, {175, "tmp"},
    {176, "trace_disk"}, {177, "trace_sector"}, {178, "vol_unsup_ps"},
    {182, "adv_boot"}, {183, "archive_index"}, {184, "archive_pit_desc"},
    {185, "archive_pit_time"}, {186, "archive_pit_type"}, {187, "blocks"},
    {188, "blocks_bad"}, {189, "blocks_free"}, {190, "blocks_free_dyn"},
    {191, "can_create"}, {192, "can_mount"}, {193, "can_set_letter"},
    {194, "computer_error"}, {195, "context_op"}, {196, "desired_begin"},
    {197, "desired_block"}, {198, "desired_fats"}, {199, "desired_fs"},
    {200, "desired_inode"}, {201, "desired_opt_fat12"}, {202, "desired_opt_ext2_sparse_super"},
    {203, "desired_opt_ext2_filetype"}, {204, "desired_opt_ext2_dir_prealloc"}, {205, "desired_opt_ext2_dir_index"},
    {206, "desired_opt_reiserfs_3_5"}, {207, "desired_opt_xfs_4"}, {208, "desired_root"},
    {209, "desired_size"}, {210, "devs_blk"}, {211, "devs_char"},
    {212, "dirs"}, {213, "disk_archive_pit"}, {214, "disk_bios_edd"},
    {215, "disk_bios_ext"}, {216, "disk_bios_hdd"}, {217, "disk_controller_desc"},
    {218, "disk_counter_read"}, {219, "disk_counter_write"}, {221, "disk_flag"},
    {222, "disk_has_bios_num"}, {223, "disk_hw_serial"}, {224, "disk_iface_type"},
    {225, "disk_iface_host"}, {226, "disk_iface_bus"}, {227, "disk_iface_target"},
    {228, "disk_is_bios_ext"}, {229, "disk_is_copied"}, {230, "disk_is_mbr_ext"},
    {231, "disk_is_present"}, {232, "disk_is_read_write"}, {233, "disk_model"},
    {234, "disk_msdos_size1"}, {235, "disk_nt_serial"}, {236, "disk_nt_signature"},
    {237, "disk_nt_size1"}, {238, "disk_object"}, {239, "disk_size1"},
    {240, "disk_speed"}, {241, "disk_sysname"}, {242, "disk_unsup"},
    {243, "disks"}, {244, "ext_part_start"}, {245, "fat"},
    {246, "fat_type"}, {247, "fifos"}, {248, "files"},
    {249, "free"}, {250, "free_begin"}, {251, "free_dyn"},
    {252, "free_letters"}, {253, "free_size"}, {254, "fs_error"},
    {255, "fs_error_text"}, {256, "fs_len"}, {257, "fs_size"},
    {258, "fs_warnings"}, {259, "full_begin"}, {260, "full_size"},
    {261, "history_len"}, {262, "inode"}, {263, "inodes"},
    {264, "inodes_free"}, {265, "is_context"}, {266, "is_context_filled"},
    {267, "is_creatable"}, {268, "is_creatable_log"}, {269, "is_creatable_pri"},
    {270, "is_free"}, {271, "is_free_known"}, {272, "is_fs_archive"},
    {273, "is_mbr"}, {274, "is_partition"}, {275, "is_primary_locked"},
    {276, "is_table"}, {277, "is_type_present"}, {278, "is_volume"},
    {279, "journal"}, {280, "ldm_vol_guid"}, {281, "letter_flags"},
    {282, "links_hard"}, {283, "links_sym"}, {284, "linux_ide"},
    {285, "max_cyl"}, {286, "max_cyl_pts"}, {287, "max_head"},
    {288, "max_sect"}, {289, "maximum"}, {290, "minimum"},
    {291, "need_reboot_after"}, {292, "need_reboot_before"}, {293, "number"},
    {294, "op_code"}, {295, "op_duration"}, {296, "op_len"},
    {297, "opt_ext2_large_file"}, {298, "opt_ext2_ext_attr"}, {299, "opt_ext2_meta_bg"},
    {300, "opt_ext2_resize_inode"}, {301, "os_unlocked"}, {302, "parameter"},
    {303, "resizer_error"}, {304, "resizer_error_text"}, {305, "root_used"},
    {306, "safe_shrink_size"}, {307, "sector_size"}, {308, "sernum"},
    {309, "sockets"}, {310, "sort_size"}, {311, "stack_len"},
    {312, "struct_errs"}, {313, "unusable_fs"}, {315, "useful"},
    {316, "vol_devname"}, {317, "vol_flags"}, {319, "vol_location_cnt"},
    {320, "vol_locations"}, {321, "vol_sysname"}, {323, "vol_write_counter"},
    {326, "commit"},
    {0, nullptr},
};

// Row order matters where a code occurs twice: "fat16" and "fat" both read as 9, but 9 is written
// as "fat16" because that row comes first. Swapping the two would change the written name.
// Elsewhere the order is free, and the codes are indeed not sorted: "ext2" is 5, "ext3" is 4 and
// "jfs" is 3. The terminator carries kDaUnknownFsCode rather than 0, since 0 is the valid code of
// "none".
const da_fs_name da_fs_names[kDaFsNameCount + 1] = {
    {"none", 0},  {"reiser4", 1}, {"reiser", 2}, {"ext2", 5},   {"ext3", 4},
    {"xfs", 6},   {"jfs", 3},     {"ntfs", 7},   {"hpfs", 8},   {"fat16", 9},
    {"fat", 9},   {"fat32", 10},  {"lswap", 11}, {nullptr, kDaUnknownFsCode},
};

// Id 0 matches the first row and yields "unknown", although the terminator has the id 0 too; the
// scan never gets that far. An id in a gap, such as 22, runs to the terminator and yields null, so
// a caller has to test the result before using it as a string.
const char* da_command_name_of(uint32_t id) {
    const da_command_name* row = da_command_names;
    while (row->name != nullptr && row->id != id) ++row;
    return row->name;
}

uint32_t da_command_id_of(const char* name) {
    const da_command_name* row = da_command_names;
    // std::strcmp must not be given a null pointer, so a null name is answered before the scan.
    // The loop guards the table's side in the same way by testing row->name before it compares.
    if (name == nullptr) return 0;
    while (row->name != nullptr && std::strcmp(row->name, name) != 0) ++row;
    // After a miss this is the terminator's id 0, which is also what the name "unknown" gives, so
    // a caller cannot tell the two apart by the result.
    return row->id;
}

// The null-name test ends the scan even for kDaUnknownFsCode, whose only row is the terminator, so
// that code gives null like any other code without a name.
const char* da_fs_name_of(uint32_t code) {
    const da_fs_name* row = da_fs_names;
    while (row->name != nullptr && row->code != code) ++row;
    return row->name;
}

uint32_t da_fs_code_of(const char* name) {
    const da_fs_name* row = da_fs_names;
    // Same value as the terminator's code, so a null name and an unlisted one look alike to the
    // caller.
    if (name == nullptr) return kDaUnknownFsCode;
    while (row->name != nullptr && std::strcmp(row->name, name) != 0) ++row;
    // The comparison is case-sensitive: "ntfs" gives 7, while "NTFS" reaches the terminator and
    // gives kDaUnknownFsCode.
    return row->code;
}
