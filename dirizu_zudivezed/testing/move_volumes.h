// Test support of the file relocation: FAT and ext2 images made from a folder of the host by the
// file systems' own tools, and the oracles that read them back (mtype, mdir, mattrib, fsck.fat,
// debugfs, e2fsck).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dirizu_zudivezed/mover.h"
#include "tests/support/sandbox.h"

namespace RelocTesting {

enum class Fs { kFat, kExt2 };

[[nodiscard]] const char* FsName(Fs fs);

// Runs the command with the system folders on PATH; its output and errors; the exit status in
// *status when given.
std::string Run(const std::string& command, int* status = nullptr);

// An image of `bytes` of the file system with the files of the host folder `tree` (empty: none).
void MakeVolume(Fs fs, const std::string& image, uint64_t bytes, const std::string& tree);

// Whether the file-system checker finds nothing to mend; its report in *report.
[[nodiscard]] bool FsckClean(Fs fs, const std::string& image, std::string* report = nullptr);
// The md5 of a file's bytes as the file system's own tools read them ("" when missing).
[[nodiscard]] std::string Md5Of(Fs fs, const std::string& image, const std::string& path);
[[nodiscard]] std::string HostMd5(const std::string& path);
// A fresh host folder `out` with copies (cp -a) of the named entries of the folder `tree`.
std::string CopyEntries(const std::string& tree, const std::string& out,
                        const std::vector<std::string>& entries);
// What diff -r reports between two host folders; empty when they are the same.
[[nodiscard]] std::string DiffTrees(const std::string& a, const std::string& b);
[[nodiscard]] bool Exists(Fs fs, const std::string& image, const std::string& path);
// debugfs stat of a path of an ext2 image.
[[nodiscard]] std::string Ext2Stat(const std::string& image, const std::string& path);
// The inode number debugfs reports for the path (0 when missing).
[[nodiscard]] uint32_t Ext2Inode(const std::string& image, const std::string& path);
// mattrib of a path of a FAT image ("  R      ::/RO.TXT" and the like).
[[nodiscard]] std::string FatAttributes(const std::string& image, const std::string& path);
// The mdir line of the entry (empty when missing).
[[nodiscard]] std::string FatListing(const std::string& image, const std::string& path);

// Steps a move object until it reaches a state it ends in (10, 11, 20 and above), at most
// `limit` steps; that state, or -1.
int32_t RunToEnd(dirizu_zudivezed::MoverObjectBase& mover, int limit = 10000);

}  // namespace RelocTesting
