#include "tools/tool_io.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tool_io {
namespace {

namespace fs = std::filesystem;

// The stream writes its last buffered bytes when it is closed, so success is known only then.
bool WriteStream(const std::string& path, const std::string& data, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}

}  // namespace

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

bool ReplaceFile(const std::string& path, const std::string& data) {
    const std::string temporary = path + ".tmp";
    if (WriteStream(temporary, data, std::ios::trunc) &&
        std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

bool AppendFile(const std::string& path, const std::string& data) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const bool existed = fs::exists(status);
    const bool regular = fs::is_regular_file(status);
    const uintmax_t before = regular ? fs::file_size(path, error) : 0;
    if (regular && error)
        return false;
    if (WriteStream(path, data, std::ios::app))
        return true;
    if (regular)
        fs::resize_file(path, before, error);
    else if (!existed)
        fs::remove(path, error);
    return false;
}

}  // namespace tool_io
