// A small writer of zip archives (stored or raw-deflated members, no extensions), used by the
// build to pack resources/ into the archive that travels with the executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zip_writer {

struct Member {
    std::string name;  // with '/' between folders
    std::string data;
};

// The whole archive. Each member is deflated unless storing it is not larger. Times are fixed
// at 1980-01-01 00:00 so that the same input always gives the same archive.
std::string Build(const std::vector<Member>& members);

}  // namespace zip_writer
