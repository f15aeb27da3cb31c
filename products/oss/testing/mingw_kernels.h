// Test support: Windows kernels with a version resource (major.minor 5.1, 6.0 and 7.0), linked
// once per test program by mingw-w64, for the detection of NT-family systems.
#pragma once

#include <string>
#include <utility>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace oss_testing {

// Kernels with a version resource, linked once by mingw-w64 for the suite.
class Kernels {
public:
    static const Kernels& Get() {
        static Kernels k;
        return k;
    }
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string path(int major, int minor) const {
        return box_.File("k" + std::to_string(major) + "." + std::to_string(minor) + ".exe");
    }

private:
    Kernels() {
        if (!TestSupport::HaveTool("i686-w64-mingw32-gcc"))
            return;
        box_.WriteFile("main.c", "int main(void) { return 0; }\n");
        std::string script = "set -e\ncd '" + box_.path() + "'\n";
        for (auto [major, minor] : {std::pair{5, 1}, {6, 0}, {7, 0}}) {
            const std::string v = std::to_string(major) + "," + std::to_string(minor);
            const std::string name = "k" + std::to_string(major) + "." + std::to_string(minor);
            box_.WriteFile(name + ".rc", "1 VERSIONINFO\nFILEVERSION " + v +
                                             ",2600,0\n"
                                             "PRODUCTVERSION " +
                                             v +
                                             ",0,0\nFILEOS 0x40004\n"
                                             "FILETYPE 1\nBEGIN\nEND\n");
            script += "i686-w64-mingw32-windres " + name + ".rc -O coff -o " + name + ".o\n" +
                      "i686-w64-mingw32-gcc -s -o " + name + ".exe main.c " + name + ".o\n";
        }
        box_.WriteFile("make.sh", script);
        ready_ = TestSupport::Shell("sh '" + box_.File("make.sh") + "' >/dev/null 2>&1") == 0;
    }
    TestSupport::Sandbox box_;
    bool ready_ = false;
};

}  // namespace oss_testing
