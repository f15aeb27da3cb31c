// Entry copy through an in-memory pipe: a second thread backs the entry up into a FileWriter
// whose outputs hand their bytes straight to a FileReader, from which the calling thread
// restores it into the target directory. The two sides meet in a Common::Rendezvous, one buffer
// at a time; nothing is stored. Also the copy of whole trees with progress accounting, and the
// naming of folders made for drive roots.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/file/dir.h"
#include "common/rendezvous.h"
#include "common/ustring.h"
#include "fdisk/ver2/backup_stream_helpers.h"
#include "file/backup/backup_stream.h"

// The code with which one side of the pipe learns that the other went away.
inline constexpr uint32_t kPipeClosed = 0x4ffff;

// The stream-output factory of the pipe's backup side.
class FileWriter : public file_backup_writer {
public:
    class OutputFile;
    explicit FileWriter(Common::Rendezvous& rendezvous) noexcept : side_{&rendezvous, true} {}
    [[nodiscard]] file_backup_stream* open_stream_output(uint8_t kind) override;
    // Tells the reader that no stream follows (after the backup).
    void finish() { Fdisk::finish_writer_side(side_); }

private:
    Fdisk::BackupStreamSide side_;  // meeting: no output open
};

class FileWriter::OutputFile : public file_backup_stream {
public:
    explicit OutputFile(FileWriter& writer) noexcept : writer_(writer) {}
    ~OutputFile() override;
    void write_buffer(std::unique_ptr<raw_data> buffer) override;

private:
    FileWriter& writer_;
    bool open_ = true;
};

// The stream-input provider of the pipe's restore side.
class FileReader : public file_backup_reader {
public:
    class InputFile;
    explicit FileReader(Common::Rendezvous& rendezvous) noexcept : side_{&rendezvous, true} {}
    [[nodiscard]] i_file* next_stream_input(uint8_t& kind) override;
    // Tells the writer that nothing more is read (after the restore).
    void finish() { Fdisk::finish_reader_side(side_); }

private:
    Fdisk::BackupStreamSide side_;  // meeting: no input open
};

class FileReader::InputFile : public i_file {
public:
    explicit InputFile(FileReader& reader) noexcept : reader_(reader) {}
    ~InputFile() override;
    void read(void* buffer, uint32_t length, uint32_t& count) override;

private:
    FileReader& reader_;
    bool open_ = true;
};

// The backup side's receiver: no progress of its own, cancellation from the wrapped one.
class NullBackupCallback : public backup_callback {
public:
    explicit NullBackupCallback(backup_callback& wrapped) noexcept : wrapped_(wrapped) {}
    void report_progress(uint64_t) override {}
    [[nodiscard]] bool is_cancelled() override { return wrapped_.is_cancelled(); }
    void notify() override { wrapped_.notify(); }

private:
    backup_callback& wrapped_;
};

// Progress of a tree copy: per-entry figures offset by what completed before, bounded by the
// entry's size when one is set.
class BackupSizeAccumulator : public advanced_copy_callback {
public:
    explicit BackupSizeAccumulator(advanced_copy_callback& wrapped) noexcept : wrapped_(wrapped) {}
    void report_progress(uint64_t bytes) override;
    [[nodiscard]] bool is_cancelled() override { return wrapped_.is_cancelled(); }
    void notify() override { wrapped_.notify(); }
    void current_item(const char16_t* path) override { wrapped_.current_item(path); }

    virtual void set_limit(uint64_t limit) { limit_ = limit; }
    virtual void finish_entry();
    virtual void add_completed(const uint64_t* bytes) { total_ += *bytes; }

    [[nodiscard]] uint64_t total() const noexcept { return total_; }

private:
    advanced_copy_callback& wrapped_;
    uint64_t limit_ = 0;
    uint64_t total_ = 0;
};

// Copies the entry `entry` of `source` into `target` under `name`; with `replace` an existing
// entry is replaced safely (`pending` as read_entry_backup_replacing sets it).
[[nodiscard]] Common::Error copy_entry(ri_dir* source, const file_identifier* entry, ro_dir* target,
                                       const char16_t* name, bool replace, bool& pending,
                                       backup_callback* progress, uint32_t option);
[[nodiscard]] Common::Error copy_entry_keeping(ri_dir* source, const file_identifier* entry,
                                               ro_dir* target, const char16_t* name,
                                               backup_callback* progress, uint32_t option);

// Copies the entries of `source` into `target`, directories recursively. At the top, when both
// have parents, the source's own entry is copied under the target's name instead. A target
// inside the source is refused (file_error::create) before anything is made.
[[nodiscard]] Common::Error copy_tree(rio_dir* source, rio_dir* target, bool& anyPending,
                                      BackupSizeAccumulator* progress, bool top);
[[nodiscard]] Common::Error copy_directory(rio_dir* source, rio_dir* target, bool& anyPending,
                                           advanced_copy_callback* progress);

// The name of the folder made for a drive root `name` (display name `display`, label or null).
[[nodiscard]] UString make_drive_folder_name(rio_dir* target, const char16_t* name,
                                             const char16_t* display, const char16_t* label);
// Removes the units 0 to 31 and each of " * / : < > ? \ |.
void strip_name_characters(UString& text);
