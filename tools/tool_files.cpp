#include "tools/tool_files.h"

#include <cstdio>
#include <fstream>

namespace tool_files {

bool ReadFile(const std::string& path, std::string& data) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    data.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        data.append(buffer, got);
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& data, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}

bool ReplaceFile(const std::string& path, const std::string& data) {
    const std::string temporary = path + ".tmp";
    return WriteFile(temporary, data, false) && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace tool_files
