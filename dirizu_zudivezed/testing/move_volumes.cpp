/*
 * Builds FAT and ext2 images and reads them back by composing shell commands, which all go through
 * one runner. A helper that treats a nonzero exit as an answer passes a status pointer; the others
 * leave it out, and then a nonzero exit fails the running test. Paths are put between single
 * quotes unescaped, so a path may not contain one. The last function is separate: it steps a move
 * object to its end state.
 */
#include "dirizu_zudivezed/testing/move_volumes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/shell.h"

namespace RelocTesting {

const char* FsName(Fs fs) {
    return fs == Fs::kFat ? "fat" : "ext2";
}

std::string Run(const std::string& command, int* status) {
    std::string output;
    // The braces group the whole command, so the redirection also catches the errors of its
    // earlier parts.
    const int code = TestSupport::Shell(
        "export PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1; { " + command + "; } 2>&1",
        &output);
    if (status != nullptr) {
        *status = code;
    } else {
        EXPECT_EQ(code, 0) << command << "\n" << output;
    }
    return output;
}

void MakeVolume(Fs fs, const std::string& image, uint64_t bytes, const std::string& tree) {
    // The old image is removed first, so truncate makes a file of zeros with nothing left from an
    // earlier volume.
    Run("rm -f '" + image + "' && truncate -s " + std::to_string(bytes) + " '" + image + "'");
    if (fs == Fs::kFat) {
        Run("mkfs.fat '" + image + "' >/dev/null");
        // The second pattern picks up hidden names but not "." and "..". A pattern that matches
        // nothing stays as literal text, which the -e test skips.
        if (!tree.empty()) {
            Run("cd '" + tree + "' && for f in * .[!.]*; do [ -e \"$f\" ] || continue; " +
                "mcopy -s -m -i '" + image + "' \"$f\" ::; done");
        }
        return;
    }
    Run("mkfs.ext2 -q -F -m 0 -b 1024 " + (tree.empty() ? std::string() : "-d '" + tree + "' ") +
        "'" + image + "'");
}

bool FsckClean(Fs fs, const std::string& image, std::string* report) {
    int status = 0;
    // The -n option keeps both checkers from changing the image.
    const std::string out =
        Run((fs == Fs::kFat ? "fsck.fat -n '" : "e2fsck -fn '") + image + "'", &status);
    if (report != nullptr) {
        *report = out;
    }
    return status == 0;
}

std::string Md5Of(Fs fs, const std::string& image, const std::string& path) {
    // A missing file has to be caught here, because md5sum would give a digest for empty input as
    // well.
    if (!Exists(fs, image, path)) {
        return "";
    }
    const std::string read = fs == Fs::kFat
                                 ? "mtype -i '" + image + "' '::/" + path + "'"
                                 : "debugfs -R 'cat \"/" + path + "\"' '" + image + "' 2>/dev/null";
    return Run("(" + read + ") | md5sum | cut -c1-32 | tr -d '\\n'");
}

std::string CopyEntries(const std::string& tree, const std::string& out,
                        const std::vector<std::string>& entries) {
    (void)Run("rm -rf '" + out + "' && mkdir -p '" + out + "'");
    for (const std::string& e : entries)
        (void)Run("cp -a '" + tree + "/" + e + "' '" + out + "/'");
    return out;
}

std::string DiffTrees(const std::string& a, const std::string& b) {
    int status = 0;
    const std::string out = Run("diff -r '" + a + "' '" + b + "'", &status);
    return status == 0 ? "" : out;
}

std::string HostMd5(const std::string& path) {
    return Run("md5sum < '" + path + "' | cut -c1-32 | tr -d '\\n'");
}

bool Exists(Fs fs, const std::string& image, const std::string& path) {
    int status = 0;
    if (fs == Fs::kFat) {
        (void)Run("mdir -i '" + image + "' '::/" + path + "'", &status);
        return status == 0;
    }
    // For ext2 the printed text decides; the status is taken so that a nonzero exit does not fail
    // the test.
    const std::string out = Run("debugfs -R 'stat \"/" + path + "\"' '" + image + "'", &status);
    return out.find("Inode:") != std::string::npos;
}

std::string Ext2Stat(const std::string& image, const std::string& path) {
    return Run("debugfs -R 'stat \"/" + path + "\"' '" + image + "'");
}

uint32_t Ext2Inode(const std::string& image, const std::string& path) {
    const std::string out = Ext2Stat(image, path);
    const size_t at = out.find("Inode: ");
    // "Inode: " is 7 characters long, and stoul stops at the first character that is no digit, so
    // "Inode: 12   Type:" gives 12.
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(out.substr(at + 7)));
}

std::string FatAttributes(const std::string& image, const std::string& path) {
    return Run("mattrib -i '" + image + "' '::/" + path + "'");
}

std::string FatListing(const std::string& image, const std::string& path) {
    int status = 0;
    const std::string out = Run("mdir -i '" + image + "' '::/" + path + "'", &status);
    return status == 0 ? out : "";
}

int32_t RunToEnd(dirizu_zudivezed::MoverObjectBase& mover, int limit) {
    for (int i = 0; i < limit; ++i) {
        (void)mover.step();
        const int32_t state = mover.state();
        if (state == dirizu_zudivezed::kMoveDone || state == dirizu_zudivezed::kMoveOutOfSpace ||
            state >= dirizu_zudivezed::kMoveNoDestinationEntry) {
            return state;
        }
    }
    // The limit ran out before an end state, so a stuck move ends the test instead of hanging it.
    return -1;
}

}  // namespace RelocTesting
