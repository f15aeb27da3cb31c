// File replacements: after the partition operations, a file B takes the place of a file A on a
// partition. Command 55 queues the target, 56 the replacement of the last entry, 15 carries the
// queue out: in a rebuild it leaves one pending-operation record with the count, in the execute
// replay it replaces the files on the volumes, and live it does nothing (the commands exist only
// in the journal until the next rebuild).
#pragma once

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "common/ustring.h"

// One queued replacement.
struct file_replacement {
    file_replacement* next = nullptr;
    file_replacement* prev = nullptr;
    // The DA partition id (property 61) selected when the entry was made.
    uint32_t holder_id = 0;
    // Paths inside that partition's file system; the replacement is empty until 56 fills it.
    UString target;
    UString replacement;
};

// The queue step of commands 55 and 56 (other commands: nothing). The text is the caller's.
void replacement_queue_command(uint32_t command, const char16_t* text);
// Unlinks and deletes every entry.
void clear_replacements();
[[nodiscard]] uint32_t replacement_count();
// The first entry, for inspection; null when the queue is empty.
[[nodiscard]] const file_replacement* first_replacement();

// Splits a host path ("/" separators) into the volume it lies on and the path inside it: the
// answer is the volume number (0 for none), *path is moved to the in-volume path (which starts
// with its "/"), *last_separator to the rightmost "/". Without a local computer *path becomes
// null.
[[nodiscard]] uint32_t da_split_volume_path(const char16_t** path, const char16_t** last_separator,
                                            uint32_t length);
// Issues commands 61, 55 and 56 for a replacement of `target` by `replacement` (host paths);
// answers 1 when they were issued, 0 for a null path, paths on no volume or on two volumes, or
// a volume that no holder carries.
[[nodiscard]] uint32_t da_queue_file_replacement(const char16_t* replacement,
                                                 const char16_t* target);
// A new zero-terminated copy of the text (freed with da_block_free); null for an empty text.
[[nodiscard]] char16_t* dup_utf16_text(const UString& text);
