// Backup streams of entries: any directory entry written as its typed streams
// (file/backup/backup_records.h) into a sink, and rebuilt from a source of them. Both directions
// first offer the whole job to the directory ("BKUP", "RSTR"), which the program's own drivers
// serve; on not_supported they do it themselves through the ordinary directory and file
// operations. Each answers the error that ended it, empty on success.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/file/dir.h"
#include "file/backup/backup_stream.h"

// The streams of the entry (or, with a null entry, of the directory itself) into the sink.
[[nodiscard]] Common::Error write_entry_backup(ri_dir* directory, const file_identifier* entry,
                                               const backup_sink& sink);

// Creates `name` in the directory from the source's streams. An existing entry of that name that
// is no directory is refused (file_error::exists) before anything changes.
[[nodiscard]] Common::Error read_entry_backup(ro_dir* directory, const char16_t* name,
                                              const backup_source& source);

// As read_entry_backup; with `replace` the entry is first restored under a temporary name and
// then takes the place of an existing one, which stays as it was when the restore fails.
// `pending` is set when the directory will finish the replacement later.
[[nodiscard]] Common::Error read_entry_backup_replacing(ro_dir* directory, const char16_t* name,
                                                        const backup_source& source, bool replace,
                                                        bool& pending);

// The file data of a Windows backup stream into a random-access output, sparse regions left as
// holes. Takes ownership of the input.
[[nodiscard]] Common::Error extract_backup_data(i_file* input, o_file& output,
                                                backup_callback* progress);

// Copies the input to its end.
[[nodiscard]] Common::Error copy_file_data(i_file& input, o_file& output,
                                           backup_callback* progress);

// The entry's file data from the provider: the first kind-2 stream as an NTBackupStreamData, or
// the first kind-4 stream as it is; other streams are skipped. Null with the reason in `error`
// (end_of_file when there is no data stream).
[[nodiscard]] i_file* open_backup_data(file_backup_reader& provider, Common::Error& error);

// An input that yields only the file data of a Windows backup stream: the unnamed data records
// and the sparse blocks, which must follow each other without gaps.
class NTBackupStreamData : public i_file {
public:
    // Owns the source.
    NTBackupStreamData(i_file* source, backup_callback* progress) noexcept
        : source_(source), progress_(progress) {}
    ~NTBackupStreamData() override;
    NTBackupStreamData(const NTBackupStreamData&) = delete;
    NTBackupStreamData& operator=(const NTBackupStreamData&) = delete;

    void read(void* buffer, uint32_t length, uint32_t& count) override;

private:
    // Reads past `bytes` bytes of the source; false when that ended the call.
    bool Skip(uint64_t bytes);

    i_file* source_;
    backup_callback* progress_;
    uint64_t remaining_ = 0;
    uint64_t delivered_ = 0;
};

// "PDRN": asks the directory to replace `name` by the entry `temporary` later (when the old
// entry cannot be moved aside now).
struct pdrn_request {
    uint32_t tag = control_tag("PDRN");
    const char16_t* temporary = nullptr;
    const char16_t* name = nullptr;
};

// The temporary name of a replacing restore: eight random characters and ".TMP".
[[nodiscard]] UString make_temp_name();
