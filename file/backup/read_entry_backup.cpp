// The generic restore of an entry from its typed streams, for a directory that leaves "RSTR" to
// its caller, and the replacing restore over a temporary name.
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/util/little_endian.h"
#include "fdisk/ver2/backup_stream_helpers.h"
#include "file/backup/backup_records.h"
#include "file/backup/entry_backup.h"

namespace {

// The tag tells which kind of step refused where the code alone does not: kOrderTag and kPosixTag
// both go with corrupted, kCreateTag and kArgumentTag both with create.
constexpr uint64_t kCancelTag = 0x4652535400000001ull;
constexpr uint64_t kOrderTag = 0x4652535400000002ull;
constexpr uint64_t kPosixTag = 0x4652535400000003ull;
constexpr uint64_t kDriverDataTag = 0x4652535400000004ull;
constexpr uint64_t kCreateTag = 0x4652535400000005ull;
constexpr uint64_t kExistsTag = 0x4652535400000006ull;
constexpr uint64_t kArgumentTag = 0x4652535400000007ull;
constexpr uint64_t kProviderTag = 0x4652535400000008ull;
constexpr uint64_t kTargetTag = 0x4652535400000009ull;

// Codes that a step may meet without failing: the target does not take that kind of setting.
bool Unsupported(const Common::Error& error) {
    return error.GetCode() == file_error::not_supported;
}

// The directory's error after a step, the directory left without one.
Common::Error StepError(file_object& directory) {
    return directory.take_error();
}

// Whether the directory holds an entry of the name that is no directory. A directory that
// cannot list (a write-only view) is taken to hold none.
bool HoldsNonDirectory(ro_dir& directory, const char16_t* name) {
    auto* listing = dynamic_cast<i_dir*>(&directory);
    if (listing == nullptr) {
        return false;
    }
    std::unique_ptr<i_dir::iterator> entry(listing->find(name));
    const bool holds = entry != nullptr && entry->ok() && entry->type() < file_type_directory;
    // The lookup may leave an error on the directory; cleared here, it cannot be taken for the
    // result of the next step.
    listing->clear_error();
    return holds;
}

// Restores one entry in a single pass over the provider's streams. Loop acts on each stream as it
// comes, but file attributes and times are only noted, and Finish applies them once the data is
// written. created decides whether a failure removes the entry and also bars a second data stream;
// special keeps data and times away from entries that take none. The directory, name and source
// must outlive the object.
struct Restore {
    Restore(ro_dir& d, const char16_t* n, const backup_source& s)
        : directory(d), name(n), source(s) {}

    ro_dir& directory;
    const char16_t* name;
    const backup_source& source;

    bool created = false;  // an entry exists under the name and holds its content
    bool special = false;  // a directory or a node that takes no data
    std::unique_ptr<o_file> file;
    std::optional<uint32_t> attributes;
    std::optional<std::pair<uint64_t, uint64_t>> times;

    Common::Error MakeFile() {
        if (file != nullptr) {
            return Common::Error();
        }
        file.reset(directory.create_file(name, 0, nullptr));
        if (file == nullptr) {
            Common::Error error = directory.take_error();
            // A null file without an error would pass for success and then be used, so it gets an
            // error of its own.
            return error ? error : Common::Error(kCreateTag, file_error::create);
        }
        return Common::Error();
    }

    Common::Error Attributes(i_file& input) {
        uint8_t word[4];
        if (!read_exact(input, word, sizeof word)) {
            return input.take_error();
        }
        attributes = little_endian::GetLe32(word);
        if ((*attributes & kDirectoryAttribute) == 0) {
            return Common::Error();
        }
        // A directory has to be announced before anything else is made under the name: after a
        // data stream, for example, the name already belongs to a file.
        if (created) {
            return Common::Error(kOrderTag, file_error::corrupted);
        }
        directory.make_dir(name, 0755);
        Common::Error error = StepError(directory);
        // A directory that is already there is accepted, so a tree can be restored over an
        // existing one.
        if (error && error.GetCode() != file_error::exists) {
            return error;
        }
        special = true;
        return Common::Error();
    }

    Common::Error Data(uint8_t kind, std::unique_ptr<i_file> input) {
        if (created) {
            return Common::Error(kOrderTag, file_error::corrupted);
        }
        // Reached for a directory, or for a node or link that the target does not support. One
        // that was really made has set created, so a data stream after it is refused above. The
        // input is left unread.
        if (special) {
            created = true;
            return Common::Error();
        }
        if (Common::Error error = MakeFile()) {
            return error;
        }
        Common::Error error;
        // release() hands over the raw pointer, and nothing here deletes it afterwards;
        // copy_file_data only borrows the input, which stays owned by this method.
        if (kind == backup_kind::windows_stream) {
            error = extract_backup_data(input.release(), *file, source.progress);
        } else {
            error = copy_file_data(*input, *file, source.progress);
        }
        // The entry now exists and is removed when a later step fails.
        created = true;
        if (error) {
            return error;
        }
        // Flushing first brings held-back write errors into this result, while Run can still
        // remove the file.
        file->flush();
        return file->take_error();
    }

    Common::Error Posix(i_file& input) {
        posix_record_head head;
        if (!read_exact(input, &head, sizeof head)) {
            return input.take_error();
        }
        const uint32_t size = little_endian::GetLe32(head.size);
        const uint32_t type = little_endian::GetLe32(head.type);
        // The size comes from the stream: it must fit the type's layout before anything is
        // allocated or made.
        if (!posix_record_size_fits(type, size)) {
            return Common::Error(kPosixTag, file_error::corrupted);
        }
        // The subtraction is unsigned and relies on the check above to refuse a size below that of
        // the head; otherwise it would wrap to a huge length.
        std::vector<uint8_t> rest(size - kPosixRecordHeadSize);
        if (!rest.empty() && !read_exact(input, rest.data(), static_cast<uint32_t>(rest.size()))) {
            return input.take_error();
        }
        const uint32_t mode = little_endian::GetLe32(head.mode);
        bool made = false;
        if (type >= file_type_char_device && type <= file_type_socket) {
            uint32_t major = 0;
            uint32_t minor = 0;
            if (type <= file_type_block_device) {
                major = little_endian::GetLe32(rest.data());
                minor = little_endian::GetLe32(rest.data() + 4);
            }
            directory.make_node(name, type, mode, major, minor);
            made = true;
        } else if (type == file_type_symlink) {
            UString target;
            if (!LinkTarget(rest, target)) {
                return Common::Error(kPosixTag, file_error::corrupted);
            }
            directory.make_symlink(name, target.c_str());
            made = true;
        }
        if (made) {
            Common::Error error = StepError(directory);
            if (error && !Unsupported(error)) {
                return error;
            }
            // A node or link takes no data and no times. Only what the record made exists to be
            // removed again; a target that cannot hold such an entry gets none.
            special = true;
            if (!error) {
                created = true;
            } else {
                return Common::Error();
            }
        }
        if (type == file_type_symlink || (source.option & kRestoreSkipOwnerAndMode) != 0) {
            return Common::Error();
        }
        // The owner goes before the mode because on Linux a change of owner can clear the
        // set-user-ID and set-group-ID bits: 04755 could end up as 0755 the other way round. A
        // target that supports neither setting still keeps the entry.
        directory.set_owner(name, little_endian::GetLe32(head.owner),
                            little_endian::GetLe32(head.group));
        Common::Error error = StepError(directory);
        if (error && !Unsupported(error)) {
            return error;
        }
        if (mode != 0xFFFFFFFFu) {
            directory.set_mode(name, mode);
            error = StepError(directory);
            if (error && !Unsupported(error)) {
                return error;
            }
        }
        return Common::Error();
    }

    // The target after the unit count, up to its terminator, which must lie inside the record; a
    // unit count other than 0 must agree with it.
    static bool LinkTarget(const std::vector<uint8_t>& rest, UString& target) {
        const uint32_t count = little_endian::GetLe16(rest.data());
        for (size_t at = kPosixLinkTargetAt - kPosixRecordHeadSize; at + 2 <= rest.size();
             at += 2) {
            const char16_t unit = little_endian::GetLe16(rest.data() + at);
            if (unit == 0) {
                // For the units 'a', 'b', 0 the target has size 2, so a count of 2 or 0 is
                // accepted and a count of 3 is refused. A zero unit inside a longer target ends it
                // early and so disagrees with any nonzero count of the full length.
                return count == 0 || count == target.size();
            }
            target.push_back(unit);
        }
        return false;
    }

    Common::Error Loop() {
        for (;;) {
            if (backup_cancelled(source.progress)) {
                return Common::Error(kCancelTag, file_error::cancelled);
            }
            uint8_t kind = 0;
            std::unique_ptr<i_file> input(source.provider->next_stream_input(kind));
            // A null input means either the end of the streams or a failure to open the next one;
            // the provider's error tells them apart, being empty at the end.
            if (input == nullptr) {
                return source.provider->take_error();
            }
            Common::Error error;
            switch (kind) {
                case backup_kind::attributes:
                    error = Attributes(*input);
                    break;
                case backup_kind::windows_stream:
                case backup_kind::data:
                    error = Data(kind, std::move(input));
                    break;
                case backup_kind::driver_data:
                    // The generic restore cannot apply a driver's private data. For a directory or
                    // node it is passed over, which needs the stream that set special to have come
                    // first; for a file it fails the restore.
                    if (!special) {
                        error = Common::Error(kDriverDataTag, file_error::not_supported);
                    }
                    break;
                case backup_kind::times:
                    if ((source.option & kRestoreSkipTimes) == 0) {
                        uint8_t bytes[16];
                        if (!read_exact(*input, bytes, sizeof bytes)) {
                            error = input->take_error();
                        } else {
                            // Only noted here: data written after the times were set would change
                            // the modification time again.
                            times.emplace(little_endian::GetLe64(bytes),
                                          little_endian::GetLe64(bytes + 8));
                        }
                    }
                    break;
                case backup_kind::posix:
                    error = Posix(*input);
                    break;
                default:
                    break;
            }
            if (error) {
                return error;
            }
        }
    }

    Common::Error Finish() {
        if (attributes) {
            directory.set_entry_value(name, *attributes);
            Common::Error error = StepError(directory);
            if (error && !Unsupported(error)) {
                return error;
            }
        }
        if (times && !special) {
            // Data has usually opened the file already and it is reused. When the streams held
            // times but no data, this makes an empty file.
            Common::Error error = MakeFile();
            if (!error) {
                created = true;
                sftm_request request;
                request.time_a = static_cast<int64_t>(times->first);
                request.time_b = static_cast<int64_t>(times->second);
                // The times record holds no access time, and 0 stands for one that is not known.
                // The tests of restored times expect such a file to get the current time for
                // access, with the other two kept as given.
                request.time_c = 0;
                file->control(&request);
                error = file->take_error();
            }
            if (error) {
                return error;
            }
        }
        return Common::Error();
    }

    Common::Error Run() {
        Common::Error error = Loop();
        if (!error) {
            error = Finish();
        }
        // The file is closed before the removal, as some systems do not remove an open file. The
        // removal's own error is dropped so that the caller gets the one that stopped the restore.
        // A directory made from its attributes alone has not set created and stays in place.
        file.reset();
        if (error && created) {
            directory.remove_file(name);
            directory.clear_error();
        }
        return error;
    }
};

}  // namespace

namespace {
Common::Error RestoreFree(ro_dir& directory, const char16_t* name, const backup_source& source);
}  // namespace

UString make_temp_name() {
    // Room for twelve characters and the terminator that the UString constructor needs.
    char16_t buffer[13];
    Fdisk::make_temp_name(buffer);
    return UString(buffer);
}

Common::Error read_entry_backup(ro_dir* directory, const char16_t* name,
                                const backup_source& source) {
    if (directory == nullptr || name == nullptr || name[0] == 0) {
        return Common::Error(kArgumentTag, file_error::create);
    }
    if (source.provider == nullptr) {
        return Common::Error(kProviderTag, file_error::read);
    }
    // Restoring over an existing file would truncate it first and remove it on a failure.
    if (HoldsNonDirectory(*directory, name)) {
        return Common::Error(kExistsTag, file_error::exists);
    }
    return RestoreFree(*directory, name, source);
}

namespace {

// The restore under a name already known to hold no file.
Common::Error RestoreFree(ro_dir& directory, const char16_t* name, const backup_source& source) {
    directory.clear_error();
    rstr_request request;
    request.source = source;
    request.name = name;
    directory.control(&request);
    Common::Error offered = directory.take_error();
    // The directory is offered the whole restore first, and any answer but not_supported is final,
    // success included. A directory that declines must do so before it takes a stream, because the
    // generic restore goes on from wherever the provider stands.
    if (offered.GetCode() != file_error::not_supported) {
        return offered;
    }
    Restore restore(directory, name, source);
    return restore.Run();
}

}  // namespace

// Builds the new entry under a temporary name, so the old one stays untouched until the restore
// has succeeded. The old entry is then moved aside, the new one renamed into place and the old one
// removed. pending becomes true when the directory agreed to do the exchange later; it is not
// reset here, so the caller must start it at false.
Common::Error read_entry_backup_replacing(ro_dir* directory, const char16_t* name,
                                          const backup_source& source, bool replace,
                                          bool& pending) {
    if (directory == nullptr || name == nullptr) {
        return Common::Error(kArgumentTag, file_error::create);
    }
    if (source.provider == nullptr) {
        return Common::Error(kProviderTag, file_error::read);
    }
    if (!replace) {
        return read_entry_backup(directory, name, source);
    }
    // A temporary name holds 40 random bits: one already taken is drawn again.
    UString temporary = make_temp_name();
    bool free = !HoldsNonDirectory(*directory, temporary.c_str());
    for (int tries = 0; tries < 8 && !free; ++tries) {
        temporary = make_temp_name();
        free = !HoldsNonDirectory(*directory, temporary.c_str());
    }
    // A name just found free is not looked up a second time; one still taken after the draws
    // is refused by the plain restore.
    Common::Error restored = free ? RestoreFree(*directory, temporary.c_str(), source)
                                  : read_entry_backup(directory, temporary.c_str(), source);
    if (restored) {
        return restored;
    }
    directory->rename(temporary.c_str(), name);
    Common::Error renamed = directory->take_error();
    // Success leaves here too, as its code is not exists. Only a name that is still taken needs
    // the exchange below.
    if (renamed.GetCode() != file_error::exists) {
        return renamed;
    }
    Common::Error kept;
    const UString aside = make_temp_name();
    directory->rename(name, aside.c_str());
    Common::Error movedAside = directory->take_error();
    // The old entry cannot be moved, so the directory is asked to finish the rename later. If it
    // accepts, the temporary entry must stay, as it holds the new content.
    if (movedAside) {
        pdrn_request later;
        later.temporary = temporary.c_str();
        later.name = name;
        directory->control(&later);
        kept = directory->take_error();
        if (!kept) {
            pending = true;
            return Common::Error();
        }
    } else {
        directory->rename(temporary.c_str(), name);
        kept = directory->take_error();
        if (!kept) {
            // Attributes such as read-only could block the removal, so they are cleared first.
            // Errors are dropped because the new entry is already in place.
            directory->set_entry_value(aside.c_str(), 0);
            directory->clear_error();
            directory->remove_file(aside.c_str());
            directory->clear_error();
            return Common::Error();
        }
        // The second rename failed with the name now vacant, so the old entry is put back before
        // the temporary one is removed.
        directory->rename(aside.c_str(), name);
        directory->clear_error();
    }
    directory->remove_file(temporary.c_str());
    directory->clear_error();
    return kept ? kept : Common::Error(kTargetTag, file_error::rename);
}
