// Test support: the question and progress slots answered from a script. While one of these
// lives, the I/O-error, disk-in-use and open-files slots are its own: questions are recorded
// and answered in turn (1 once the answers run out); the slots it found are put back when it
// ends. One at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"

namespace DaTesting {

struct IoQuestion {
    uint32_t serial;
    uint32_t operation;
    uint64_t sector;
    uint32_t word;
    bool operator==(const IoQuestion&) const = default;
};

struct DiskInUseQuestion {
    uint32_t serial;
    std::u16string openFiles;  // empty for none
    bool operator==(const DiskInUseQuestion&) const = default;
};

struct LockQuestion {
    uint32_t holderId;
    uint32_t word;
    std::u16string openFiles;  // empty for none
    bool operator==(const LockQuestion&) const = default;
};

struct VolumeProgress {
    uint32_t holderId;
    uint32_t done;
    uint32_t total;
    bool operator==(const VolumeProgress&) const = default;
};

class ScriptedCallbacks {
public:
    ScriptedCallbacks();
    ~ScriptedCallbacks();
    ScriptedCallbacks(const ScriptedCallbacks&) = delete;
    ScriptedCallbacks& operator=(const ScriptedCallbacks&) = delete;

    std::deque<uint32_t> ioAnswers;
    std::vector<IoQuestion> ioQuestions;
    std::deque<uint32_t> diskInUseAnswers;
    std::vector<DiskInUseQuestion> diskInUseQuestions;
    // The open-files text handed out (malloc'ed and owned by the caller when set), and how
    // often it was asked.
    std::u16string openFiles;
    uint32_t openFilesAsked = 0;
    std::deque<uint32_t> lockAnswers;
    std::vector<LockQuestion> lockQuestions;
    std::vector<VolumeProgress> volumeProgress;

private:
    Platform::ScopedHook<da_io_error_callback> ioError_;
    Platform::ScopedHook<da_disk_in_use_callback> diskInUse_;
    Platform::ScopedHook<da_open_files_callback> openFiles_;
    Platform::ScopedHook<da_lock_question_callback> lockQuestion_;
    Platform::ScopedHook<da_volume_progress_callback> volumeProgress_;
};

}  // namespace DaTesting
