/*
 * Builds NTFS images with command-line tools and reads them back through others, so that tests can
 * compare the processor's results with separately obtained figures. The makers and patching
 * helpers change an image file given by its path; the query helpers run a command, capture its
 * text and parse it into maps, runs or bit counts. OpenedNtfs and AnalysisFailure then drive the
 * NTFS processor itself over such an image.
 */
#include "resizer/ntfs/testing/ntfs_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "resizer/base/testing/error_text.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/shell.h"

namespace resizer::Testing {

namespace {

std::string Script() {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    // Without the variable the path is relative, so the tests then have to run from the source
    // root.
    return std::string(source != nullptr ? source : ".") +
           "/tests/fixtures/ntfs/make-ntfs-source.sh";
}

}  // namespace

uint64_t RearrangeImage(const std::string& image, const std::string& arguments) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string script =
        std::string(source != nullptr ? source : ".") + "/resizer/ntfs/testing/ntfs-fixture.py";
    const std::string out = TestSupport::ShellChecked("python3 " + Quote(script) + " " +
                                                      Quote(image) + " " + arguments);
    // The first character decides: a digit guarantees that std::stoull finds a number and it
    // ignores the newline after it, while other output becomes the failure's text.
    if (out.empty() || out[0] < '0' || out[0] > '9') {
        ADD_FAILURE() << out;
        return 0;
    }
    return std::stoull(out);
}

std::map<std::string, uint64_t> MakeNtfsSource(const std::string& image, uint64_t bytes,
                                               uint32_t cluster, uint32_t names) {
    // The script leaves its figures in a file beside the image, one name=value per line; lines
    // without an equals sign are skipped below.
    const std::string counts = image + ".counts";
    TestSupport::ShellChecked(Quote(Script()) + " " + Quote(image) + " " + std::to_string(bytes) +
                              " " + std::to_string(cluster) + " " + Quote(counts) + " " +
                              std::to_string(names));
    std::map<std::string, uint64_t> values;
    std::istringstream in(TestSupport::ReadFile(counts));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = std::stoull(line.substr(eq + 1));
        }
    }
    return values;
}

void MakeNtfs(const std::string& image, uint64_t bytes, uint32_t cluster,
              const std::string& arguments) {
    // Removing the old file first matters, because truncate alone would keep its content up to the
    // new size. The new file is sparse and reads as zeros until mkntfs writes to it; -F lets
    // mkntfs work on a regular file instead of a block device.
    TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s " + std::to_string(bytes) +
                              " " + Quote(image) + " && mkntfs -Q -F -q -c " +
                              std::to_string(cluster) + " " + arguments + " " + Quote(image));
}

std::map<std::string, uint64_t> OracleFigures(const std::string& command) {
    std::string output;
    TestSupport::Shell(command + " 2>/dev/null", &output);
    std::map<std::string, uint64_t> values;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.pop_back();
        }
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) {
            name.erase(0, 1);
        }
        const std::string rest = line.substr(colon + 1);
        // The number starts at the first digit after the colon, and text behind it is ignored:
        // "Size: 4096 bytes" gives 4096 under "Size", and "Flags: 0x1f" gives 31. A name that
        // occurs again overwrites its earlier value.
        const size_t digit = rest.find_first_of("0123456789");
        if (digit == std::string::npos) {
            continue;
        }
        // A digit is known to be there, so what can be thrown is the overflow of 64 bits; such a
        // line leaves no entry.
        try {
            values[name] = std::stoull(rest.substr(digit), nullptr,
                                       rest.compare(digit, 2, "0x") == 0 ? 16 : 10);
        } catch (...) {
        }
    }
    return values;
}

std::string Sha256Of(const std::string& path) {
    std::string output;
    TestSupport::Shell("sha256sum " + Quote(path), &output);
    // A SHA-256 digest is 64 hex digits, and the file name that sha256sum prints after it is cut
    // off.
    return output.substr(0, 64);
}

// Walks the dump as a small state machine: an attribute heading decides whether the type matches,
// a "Runlist:" line opens the runs of a matching attribute, and the first line that is not a run
// closes them.
std::vector<DumpedRun> DumpedRuns(const std::string& image, const std::string& which,
                                  uint32_t type) {
    std::string output;
    TestSupport::Shell("ntfsinfo -v " + which + " " + Quote(image) + " 2>/dev/null", &output);
    std::vector<DumpedRun> runs;
    std::istringstream in(output);
    std::string line;
    char wanted[16];
    // The parentheses make the match exact: type 16 looks for "(0x10)", which "(0x100)" does not
    // contain.
    std::snprintf(wanted, sizeof wanted, "(0x%x)", type);
    bool inType = false;
    bool inRuns = false;
    while (std::getline(in, line)) {
        if (line.rfind("Dumping attribute", 0) == 0) {
            inType = line.find(wanted) != std::string::npos;
            inRuns = false;
            continue;
        }
        if (line.find("Runlist:") != std::string::npos) {
            inRuns = inType;
            continue;
        }
        if (!inRuns) {
            continue;
        }
        std::istringstream fields(line);
        std::string vcn, lcn, length;
        if (!(fields >> vcn >> lcn >> length) || vcn.rfind("0x", 0) != 0) {
            inRuns = false;
            continue;
        }
        // An extent's dump shows the VCNs other extents map as not mapped.
        if (lcn == "<RL_NOT_MAPPED>") {
            continue;
        }
        // A line "0x10 0x2a 0x8" becomes vcn 16, lcn 42, length 8; base 16 accepts the 0x prefix.
        runs.push_back({std::stoull(vcn, nullptr, 16),
                        lcn == "<HOLE>" ? -1 : static_cast<int64_t>(std::stoull(lcn, nullptr, 16)),
                        std::stoull(length, nullptr, 16)});
    }
    return runs;
}

uint64_t SetBitsOf(const std::string& image, const std::string& arguments) {
    std::string output;
    TestSupport::Shell("ntfscat " + arguments + " " + Quote(image) + " 2>/dev/null", &output);
    uint64_t bits = 0;
    for (const char c : output) {
        // The cast to an unsigned byte prevents sign extension: where char is signed, 0x80 would
        // otherwise count as 25 set bits instead of 1.
        bits += static_cast<uint64_t>(__builtin_popcount(static_cast<uint8_t>(c)));
    }
    return bits;
}

void WriteBytes(const std::string& image, uint64_t offset, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    PatchBytes(image, offset, std::vector<uint8_t>(p, p + n));
}

OpenedNtfs::OpenedNtfs(const std::string& image, uint64_t start, uint64_t count) : disk(image) {
    const uint64_t sectors = disk.disk->GetLastSector() + 1;
    // With count 0 a start of 2048 on a 10240-sector image places 8192 sectors. The processor gets
    // a raw pointer; disk is declared before processor, so it is destroyed after it.
    processor.SetPlacement(disk.disk.get(), 512, start, count == 0 ? sectors - start : count,
                           nullptr, nullptr, nullptr);
    processor.ReadSuperblock();
}

std::string AnalysisFailure(NTFSProcessor& processor, uint32_t level) {
    try {
        processor.ReadControlStructures(level, nullptr);
        return "";
    } catch (const Common::Error& error) {
        return TextOf(error);
    }
}

}  // namespace resizer::Testing
