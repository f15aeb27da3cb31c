// corvalen_pack: builds the resource archive and attaches it to an executable.
//   corvalen_pack create <archive.zip> <member name>=<file>...
//   corvalen_pack append <executable> <archive.zip>
// The archive is read back by scanning the end of the executable for the zip end record, so
// appending it as it is keeps every offset valid: the reader takes the bytes in front of the
// archive into account.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tool_io.h"
#include "tools/zip_writer.h"

namespace {

int Create(int argc, char** argv) {
    std::vector<zip_writer::Member> members;
    for (int i = 3; i < argc; ++i) {
        std::string spec = argv[i];
        size_t equals = spec.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "corvalen_pack: expected <member name>=<file>, got %s\n", argv[i]);
            return 2;
        }
        zip_writer::Member member{spec.substr(0, equals), {}};
        if (!tool_io::ReadFile(spec.substr(equals + 1), member.data)) {
            std::fprintf(stderr, "corvalen_pack: cannot read %s\n", spec.c_str() + equals + 1);
            return 1;
        }
        members.push_back(std::move(member));
    }
    std::string archive;
    try {
        archive = zip_writer::Build(members);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvalen_pack: %s\n", e.what());
        return 1;
    }
    if (!tool_io::ReplaceFile(argv[2], archive)) {
        std::fprintf(stderr, "corvalen_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int Append(char** argv) {
    std::string archive;
    if (!tool_io::ReadFile(argv[3], archive)) {
        std::fprintf(stderr, "corvalen_pack: cannot read %s\n", argv[3]);
        return 1;
    }
    if (!tool_io::AppendFile(argv[2], archive)) {
        std::fprintf(stderr, "corvalen_pack: cannot append to %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "create" && argc >= 3)
        return Create(argc, argv);
    if (command == "append" && argc == 4)
        return Append(argv);
    std::fprintf(stderr,
                 "usage: corvalen_pack create <archive.zip> <member name>=<file>...\n"
                 "       corvalen_pack append <executable> <archive.zip>\n");
    return 2;
}
