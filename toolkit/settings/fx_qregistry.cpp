/*
 * Places the settings file beside the executable and supplies the registry's file access through
 * the runtime's file objects. read and write pick the path and leave the rest to methods inherited
 * from FXRegistry, while the open, line, text and close methods do the input and output. The file
 * passes between these as an untyped pointer, so closeFile must be told the direction in which it
 * was opened.
 */
#include "toolkit/settings/fx_qregistry.h"

#include <cstring>

#include "common/file/file_object.h"
#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "toolkit/files/fx_file_paths.h"

FXQRegistry::FXQRegistry(const FXString& applicationKey, const FXString& vendorKey)
    : FXRegistry(applicationKey, vendorKey) {}

FXString FXQRegistry::settingsPathOf(const FXString& executable) {
    if (executable.empty()) {
        return FXString();
    }
    return FXFileOps::withoutExtension(executable) + u".ini";
}

FXString FXQRegistry::settingsPath() {
    return settingsPathOf(FXString(executable_path()));
}

bool FXQRegistry::read() {
    const FXString path = settingsPath();
    return !path.empty() && readFile(path, true);
}

// Unlike FXRegistry::write, this does not ask isModified first, so a call with nothing changed
// still rewrites the file.
bool FXQRegistry::write() {
    const FXString path = settingsPath();
    FXString temporary;
    // The chain stops at the first failure, so the old file is replaced only after the temporary
    // one was written and closed successfully.
    const bool written =
        !path.empty() && writeTemporary(path, temporary) && replaceWith(temporary, path);
    setModified(false);
    return written;
}

bool FXQRegistry::openRead(void*& file, const FXString& filename) {
    posix_dir* directory = current_posix_dir();
    posix_file* opened = directory->open_file(filename.text());
    directory->clear_error();
    // Converted to i_file before it becomes void*, because readLine and closeFile cast the handle
    // back to exactly that type; a failed open stores null.
    file = static_cast<i_file*>(opened);
    return opened != nullptr;
}

bool FXQRegistry::openWrite(void*& file, const FXString& filename) {
    posix_dir* directory = current_posix_dir();
    o_file* created = directory->create_file(filename.text(), 0, nullptr);
    directory->clear_error();
    file = created;
    return created != nullptr;
}

bool FXQRegistry::readLine(char* buffer, int32_t size, void* file) {
    if (size <= 0 || file == nullptr) {
        return false;
    }
    auto* in = static_cast<i_file*>(file);
    int32_t length = 0;
    bool read = false;
    // One byte is kept for the terminator. With size 4, "[S]" fills the buffer before its line end
    // is read, and the next call returns that line end as an empty piece. With size 1 the loop
    // never runs and the result is false.
    while (length < size - 1) {
        char byte;
        if (!i_file::read_all(*in, &byte, 1)) {
            break;
        }
        // Set for line ends too, which tells an empty line (true, empty buffer) from the end of
        // the file (false).
        read = true;
        if (byte == '\n') {
            break;
        }
        if (byte != '\r') {
            buffer[length++] = byte;
        }
    }
    buffer[length] = 0;
    return read;
}

bool FXQRegistry::closeFile(void* file, bool reading) {
    if (file == nullptr) {
        return true;
    }
    if (reading) {
        delete static_cast<i_file*>(file);
        return true;
    }
    auto* out = static_cast<o_file*>(file);
    out->flush();
    // Asked after the flush, so that a failure to write buffered data counts, and before the
    // object is deleted.
    const bool ok = out->ok();
    delete out;
    return ok;
}

bool FXQRegistry::writeText(const char* text, void* file) {
    return o_file::write_all(*static_cast<o_file*>(file), text,
                             static_cast<uint32_t>(std::strlen(text)));
}

bool FXQRegistry::writeNewline(void* file) {
    return o_file::write_all(*static_cast<o_file*>(file), "\n", 1);
}
