// Benchmark support: every file below a directory read whole through the framework's references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "common/file/dir.h"
#include "common/file/file_type.h"

namespace Bench {

// The bytes read; `files` counts the files opened. The program stops on a listing or an open
// that fails.
inline uint64_t ReadTree(rio_dir& dir, std::vector<char>& buffer, uint64_t& files,
                         const char* program) {
    uint64_t total = 0;
    std::vector<std::u16string> subdirs;
    std::vector<std::u16string> names;
    {
        std::unique_ptr<i_dir::iterator> it(dir.list());
        Check(it != nullptr, program, "listing");
        for (; it->ok(); it->next()) {
            (it->type() == file_type_directory ? subdirs : names).emplace_back(it->name());
        }
    }
    for (const std::u16string& name : names) {
        std::unique_ptr<ri_file> file(dir.open_file(name.c_str()));
        Check(file != nullptr, program, "opening a file");
        ++files;
        for (;;) {
            uint32_t got = 0;
            file->read(buffer.data(), static_cast<uint32_t>(buffer.size()), got);
            if (got == 0) {
                break;
            }
            Touch(buffer.data());
            total += got;
        }
    }
    for (const std::u16string& name : subdirs) {
        std::unique_ptr<rio_dir> sub(dir.open_dir(name.c_str()));
        Check(sub != nullptr, program, "opening a directory");
        total += ReadTree(*sub, buffer, files, program);
    }
    return total;
}

}  // namespace Bench
