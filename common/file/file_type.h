// The kinds of directory entries, as answered by an iterator's type() and a directory's
// dir_type(). Kinds from 0x80 on are containers.
#pragma once

#include <cstdint>

enum file_type : uint32_t {
    file_type_regular = 0,
    file_type_char_device = 1,
    file_type_block_device = 2,
    file_type_fifo = 3,
    file_type_socket = 4,
    file_type_symlink = 5,
    file_type_directory = 0x80,
    file_type_floppy_drive = 129,
    file_type_removable_drive = 130,
    // Also the kind of a hard-disk volume's drive in the drive-letter namespace.
    file_type_posix_dir = 0x83,
    file_type_network_drive = 132,
    file_type_cdrom_drive = 133,
    file_type_cd_writer = 134,
    // Also the kind of a drive of no known kind.
    file_type_default_dir = 0x89,
    // The namespace root.
    file_type_drive_root = 0x8a,
    file_type_network_root = 139,
    file_type_workgroup = 140,
    file_type_host = 141,
    file_type_share = 142,
};

// Node kinds of o_dir::make_node.
enum node_kind : uint32_t {
    node_regular = 0,
    node_char_device = 1,
    node_block_device = 2,
    node_fifo = 3,
    node_socket = 4,
};
