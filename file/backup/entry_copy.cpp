#include "file/backup/entry_copy.h"

#include <memory>
#include <new>

#include "common/thread.h"
#include "file/backup/entry_backup.h"

namespace {

constexpr uint64_t kWriterTag = 0x4643505900000001ull;
constexpr uint64_t kReaderTag = 0x4643505900000002ull;
constexpr uint64_t kThreadTag = 0x4643505900000003ull;
constexpr uint64_t kCancelTag = 0x4643505900000004ull;
constexpr uint64_t kSubtreeTag = 0x4643505900000005ull;
constexpr uint64_t kOpenTag = 0x4643505900000006ull;
constexpr uint64_t kListTag = 0x4643505900000007ull;

// What the backup thread gets, and what it answers.
struct BackupJob {
    backup_sink sink;
    ri_dir* source = nullptr;
    const file_identifier* entry = nullptr;
    FileWriter* writer = nullptr;
    Common::Error result;
};

void RunBackup(void* data) {
    auto* job = static_cast<BackupJob*>(data);
    job->result = write_entry_backup(job->source, job->entry, job->sink);
    job->writer->finish();
}

bool OnlyPipeClosed(const Common::Error& error) {
    return error.GetCode() == kPipeClosed || error.GetCause().GetCode() == kPipeClosed;
}

}  // namespace

// The pipe.

file_backup_stream* FileWriter::open_stream_output(uint8_t kind) {
    if (failed()) {
        return nullptr;
    }
    if (!side_.meeting) {
        set_error(kWriterTag, file_error::not_supported);
        return nullptr;
    }
    side_.meeting = false;
    uint32_t moved = 0;
    if (!side_.rendezvous->Transfer(Common::Rendezvous::kSender, &kind, 1, moved)) {
        set_error(kWriterTag, kPipeClosed);
        return nullptr;
    }
    clear_error();
    auto* output = new (std::nothrow) OutputFile(*this);
    if (output == nullptr) {
        // The reader waits for this stream's data: end it.
        side_.rendezvous->EndStream(Common::Rendezvous::kSender);
        side_.meeting = true;
        set_error(kWriterTag, file_error::out_of_memory);
    }
    return output;
}

FileWriter::OutputFile::~OutputFile() {
    if (open_) {
        writer_.side_.rendezvous->EndStream(Common::Rendezvous::kSender);
    }
    writer_.side_.meeting = true;
}

void FileWriter::OutputFile::write_buffer(std::unique_ptr<raw_data> buffer) {
    if (failed() || !open_ || buffer == nullptr || buffer->length == 0) {
        return;
    }
    uint32_t moved = 0;
    if (!writer_.side_.rendezvous->Transfer(Common::Rendezvous::kSender, buffer->bytes(),
                                            buffer->length, moved)) {
        // The reader no longer wants this stream: the rest of it is dropped.
        open_ = false;
    }
}

i_file* FileReader::next_stream_input(uint8_t& kind) {
    kind = 0;
    if (failed()) {
        return nullptr;
    }
    if (!side_.meeting) {
        set_error(kReaderTag, file_error::not_supported);
        return nullptr;
    }
    side_.meeting = false;
    clear_error();
    uint32_t moved = 0;
    if (!side_.rendezvous->Transfer(Common::Rendezvous::kReceiver, &kind, 1, moved)) {
        return nullptr;
    }
    auto* input = new (std::nothrow) InputFile(*this);
    if (input == nullptr) {
        side_.rendezvous->EndStream(Common::Rendezvous::kReceiver);
        side_.meeting = true;
        set_error(kReaderTag, file_error::out_of_memory);
    }
    return input;
}

FileReader::InputFile::~InputFile() {
    if (open_) {
        reader_.side_.rendezvous->EndStream(Common::Rendezvous::kReceiver);
    }
    reader_.side_.meeting = true;
}

void FileReader::InputFile::read(void* buffer, uint32_t length, uint32_t& count) {
    count = 0;
    if (failed() || !open_ || length == 0) {
        return;
    }
    if (!reader_.side_.rendezvous->Transfer(Common::Rendezvous::kReceiver, buffer, length, count)) {
        open_ = false;
    }
}

// Progress.

void BackupSizeAccumulator::report_progress(uint64_t bytes) {
    if (limit_ != 0 && bytes > limit_) {
        bytes = limit_;
    }
    wrapped_.report_progress(total_ + bytes);
}

void BackupSizeAccumulator::finish_entry() {
    if (limit_ != 0) {
        wrapped_.report_progress(total_ + limit_);
    }
}

// Copies.

Common::Error copy_entry(ri_dir* source, const file_identifier* entry, ro_dir* target,
                         const char16_t* name, bool replace, bool& pending,
                         backup_callback* progress, uint32_t option) {
    Common::Rendezvous rendezvous;
    FileReader reader(rendezvous);
    FileWriter writer(rendezvous);
    std::unique_ptr<NullBackupCallback> quiet;
    if (progress != nullptr) {
        quiet = std::make_unique<NullBackupCallback>(*progress);
    }
    BackupJob job;
    job.sink = backup_sink{&writer, quiet.get(), 0};
    job.source = source;
    job.entry = entry;
    job.writer = &writer;
    // Thread::Create starts the backup side with every signal blocked already.
    Common::Thread* thread = Common::Thread::Create(RunBackup, &job);
    if (thread == nullptr) {
        return Common::Error(kThreadTag, file_error::out_of_memory);
    }
    const backup_source from{&reader, progress, option};
    Common::Error restored = read_entry_backup_replacing(target, name, from, replace, pending);
    reader.finish();
    Common::Thread::Join(thread);
    Common::Thread::Release(thread);
    if (job.result && !OnlyPipeClosed(job.result)) {
        return job.result;
    }
    return restored;
}

Common::Error copy_entry_keeping(ri_dir* source, const file_identifier* entry, ro_dir* target,
                                 const char16_t* name, backup_callback* progress, uint32_t option) {
    bool pending = false;
    return copy_entry(source, entry, target, name, false, pending, progress, option);
}

namespace {

UString Concat(const char16_t* a, const char16_t* b) {
    UString text = a != nullptr ? UString(a) : UString();
    if (b != nullptr) {
        text += b;
    }
    return text;
}

Common::Error DirectoryError(file_object& directory) {
    Common::Error cause = directory.take_error();
    Common::Error error(kOpenTag, file_error::open);
    if (cause) {
        error.SetCause(cause);
    }
    return error;
}

}  // namespace

Common::Error copy_tree(rio_dir* source, rio_dir* target, bool& anyPending,
                        BackupSizeAccumulator* progress, bool top) {
    if (source == nullptr || target == nullptr) {
        return Common::Error(kOpenTag, file_error::open);
    }
    // A target inside the source would receive its own copy while it is being listed.
    const int relation = source->relation(target);
    source->clear_error();
    if (relation == 0 || relation == 1) {
        return Common::Error(kSubtreeTag, file_error::create);
    }
    std::unique_ptr<i_dir::iterator> list(source->list());
    rio_dir* from = source;
    rio_dir* to = target;
    std::unique_ptr<rio_dir> sourceParent;
    std::unique_ptr<rio_dir> targetParent;
    UString single;
    if (top) {
        // A root may open itself as "..": only a directory that holds this one is a parent.
        auto parentOf = [](rio_dir& dir) {
            std::unique_ptr<rio_dir> parent(dir.open_dir(u".."));
            dir.clear_error();
            if (parent != nullptr && (parent->failed() || parent->relation(&dir) != 1)) {
                parent.reset();
            }
            return parent;
        };
        sourceParent = parentOf(*source);
        if (sourceParent != nullptr) {
            targetParent = parentOf(*target);
        }
        if (targetParent != nullptr) {
            std::unique_ptr<i_dir::iterator> own(target->self_entry());
            if (own != nullptr && own->ok() && own->name() != nullptr) {
                single = own->name();
            }
            std::unique_ptr<i_dir::iterator> self(single.empty() ? nullptr : source->self_entry());
            if (self != nullptr && self->ok()) {
                list = std::move(self);
                from = sourceParent.get();
                to = targetParent.get();
            } else {
                single.clear();
            }
            source->clear_error();
            target->clear_error();
        }
    }
    if (list == nullptr) {
        Common::Error error = source->take_error();
        return error ? error : Common::Error(kListTag, file_error::open);
    }
    const bool singleMode = !single.empty();
    while (list->ok()) {
        if (progress != nullptr && progress->is_cancelled()) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        const uint32_t type = list->type();
        const bool isDirectory = type >= file_type_directory;
        if (progress != nullptr) {
            progress->current_item(Concat(from->path(), list->name()).c_str());
        }
        UString name = singleMode ? single : UString(list->name());
        bool copyEntry = type < 129;
        if (type >= 129) {
            std::unique_ptr<i_dir::iterator> own(to->self_entry());
            const uint32_t targetType = own != nullptr && own->ok() ? own->type() : 0xFFFFFFFFu;
            to->clear_error();
            if (targetType == file_type_directory) {
                // The folder is named after the copied drive's own label.
                char16_t label[128] = {0};
                std::unique_ptr<rio_dir> drive(from->open_dir_at(list.get()));
                if (drive != nullptr && drive->ok()) {
                    drive->volume_label(label, 128);
                    drive->clear_error();
                }
                from->clear_error();
                name = make_drive_folder_name(to, list->name(), list->display_name(),
                                              label[0] != 0 ? label : nullptr);
                to->make_dir(name.c_str(), 0755);
                Common::Error made = to->take_error();
                if (made && made.GetCode() != file_error::exists) {
                    return made;
                }
            } else if (targetType == type && type == file_type_posix_dir && own != nullptr &&
                       own->name() != nullptr) {
                name = own->name();
            }
        } else if (isDirectory) {
            std::unique_ptr<rio_dir> existing(to->open_dir(name.c_str()));
            if (existing != nullptr && existing->ok()) {
                std::unique_ptr<i_dir::iterator> counterpart(existing->self_entry());
                if (counterpart != nullptr && counterpart->ok() && counterpart->type() >= 129) {
                    copyEntry = false;
                }
            }
            to->clear_error();
        }
        if (copyEntry) {
            std::unique_ptr<BackupSizeAccumulator> entryProgress;
            if (progress != nullptr) {
                entryProgress = std::make_unique<BackupSizeAccumulator>(*progress);
            }
            // Only data counts: a link's or node's size is not copied as bytes.
            const bool hasData = type == file_type_regular || type == 6;
            const uint64_t size = hasData ? static_cast<uint64_t>(list->size()) : 0;
            if (entryProgress != nullptr && hasData) {
                entryProgress->set_limit(size);
            }
            std::unique_ptr<file_identifier> id(list->identifier());
            bool pending = false;
            Common::Error copied = copy_entry(from, id.get(), to, name.c_str(), !isDirectory,
                                              pending, entryProgress.get(), 0);
            if (hasData && entryProgress != nullptr) {
                entryProgress->finish_entry();
                progress->add_completed(&size);
            }
            anyPending = anyPending || pending;
            if (copied && !isDirectory) {
                return copied;
            }
        }
        if (isDirectory) {
            std::unique_ptr<rio_dir> sub(from->open_dir_at(list.get()));
            if (sub == nullptr || sub->failed()) {
                return DirectoryError(sub != nullptr ? static_cast<file_object&>(*sub) : *from);
            }
            std::unique_ptr<rio_dir> subTarget(to->open_dir(name.c_str()));
            if (subTarget == nullptr || subTarget->failed()) {
                return DirectoryError(subTarget != nullptr ? static_cast<file_object&>(*subTarget)
                                                           : *to);
            }
            if (Common::Error error =
                    copy_tree(sub.get(), subTarget.get(), anyPending, progress, false)) {
                return error;
            }
        }
        if (singleMode) {
            return Common::Error();
        }
        list->next();
    }
    return Common::Error();
}

Common::Error copy_directory(rio_dir* source, rio_dir* target, bool& anyPending,
                             advanced_copy_callback* progress) {
    std::unique_ptr<BackupSizeAccumulator> accumulator;
    if (progress != nullptr) {
        accumulator = std::make_unique<BackupSizeAccumulator>(*progress);
    }
    return copy_tree(source, target, anyPending, accumulator.get(), true);
}

// Drive folder names.

void strip_name_characters(UString& text) {
    UString kept;
    kept.reserve(text.size());
    for (const char16_t c : text) {
        if (c < 32 || c == u'"' || c == u'*' || c == u'/' || c == u':' || c == u'<' || c == u'>' ||
            c == u'?' || c == u'\\' || c == u'|') {
            continue;
        }
        kept.push_back(c);
    }
    text = std::move(kept);
}

UString make_drive_folder_name(rio_dir*, const char16_t* name, const char16_t* display,
                               const char16_t* label) {
    UString a = name != nullptr ? UString(name) : UString();
    UString b = display != nullptr ? UString(display) : UString();
    strip_name_characters(a);
    strip_name_characters(b);
    if (b.empty() || b == a) {
        b.clear();
        if (label != nullptr) {
            b = label;
            strip_name_characters(b);
        }
    }
    if (b.empty() && a.size() < 2) {
        b = u"Drive";
    }
    if (b.empty()) {
        return a;
    }
    if (a.empty()) {
        return b;
    }
    return b + u"(" + a + u")";
}
