// Lookups in the system's user and group databases (getpwnam_r, getpwuid_r, getgrgid_r), shared
// by the toolkit's owner names and home directories.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

// Reads the database's field of the record that the reentrant lookup finds for the key, with a
// buffer of the size the C library suggests (sizeName), grown while it is too small; false when
// there is no record. The field's text lives in the buffer.
template <class Record, class Key, class Lookup>
bool fxfindrecord(Key key, int sizeName, Lookup lookup, Record& record, std::vector<char>& buffer) {
    const long suggested = sysconf(sizeName);
    buffer.assign(suggested > 0 ? static_cast<size_t>(suggested) : 1024, 0);
    Record* found = nullptr;
    int error = 0;
    while ((error = lookup(key, &record, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return error == 0 && found != nullptr;
}
