// Object paths: the texts that name a computer, a disk or a partition across rescans, made of
// components each introduced by a backslash: "\local" (the computer); "\hd_ev" (its volume
// pseudo-disk), "\hd_sign(XXXXXXXX)" (the disk's NT signature), "\hd_partsn(...)" (the serial of
// the disk's first partition whose file system has one) or "\hd_num(n)" (its place in the disk
// list); for a partition "\vol_guid(...)(...)(...)(...)" (a volume's 16-byte id),
// "\part_sn(...)start(n)" (file-system serial and first sector) or "\part_type(XX)num(n)" (the
// partition type and the place among the disk's partitions of that type family). A serial is
// written as groups of 8 hexadecimal digits in parentheses, one per 4 bytes.
//
// Parsing takes keywords in any case; the numbers inside parentheses are read as written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class da_computer;
class holder;
class stddisk;

// New texts the caller owns; null where the object has no path (a holder that is no volume).
[[nodiscard]] std::unique_ptr<char16_t[]> da_computer_path();
[[nodiscard]] std::unique_ptr<char16_t[]> da_disk_path(const stddisk& disk);
[[nodiscard]] std::unique_ptr<char16_t[]> da_partition_path(const holder& h);

// The n-th component (from 1) without its backslash, every character outside parentheses in
// lower case; more tells whether further components follow. False when there is none.
[[nodiscard]] bool da_path_component(const char16_t* path, uint32_t n, std::string* component,
                                     bool* more);

// The computer of component 1 ("local": the local computer), or null.
[[nodiscard]] da_computer* da_computer_of_path(const char16_t* path);
// The disk of component 2 on the computer; approximate is set when the path does not name it
// for certain (by its place, or a serial found on two disks).
[[nodiscard]] stddisk* da_disk_of_path(da_computer* computer, const char16_t* path, bool* more,
                                       bool* approximate);
// The holder of component 3 (computer null: the path's computer).
[[nodiscard]] holder* da_holder_of_path(da_computer* computer, const char16_t* path, bool* more,
                                        bool* approximate);
