/*
 * Answers the layer's questions from queues the test fills and records what was asked. The
 * callbacks are free functions with no context argument, so they find the living script through
 * one global pointer. That pointer is set after the hooks are in and cleared before they are taken
 * out, so no question may arrive while a script is being built or destroyed.
 */
#include "disk_admin/testing/scripted_callbacks.h"

#include <cstdlib>
#include <cstring>

namespace DaTesting {

namespace {

ScriptedCallbacks* g_current = nullptr;

uint32_t Next(std::deque<uint32_t>& answers) {
    // An empty queue answers 1 without end, so a test needs to queue only the answers that differ
    // up to the last such one.
    if (answers.empty())
        return 1;
    const uint32_t answer = answers.front();
    answers.pop_front();
    return answer;
}

da_io_error_answer AskIoError(uint32_t serial, uint32_t operation, uint64_t sector, uint32_t word) {
    g_current->ioQuestions.push_back({serial, operation, sector, word});
    return static_cast<da_io_error_answer>(Next(g_current->ioAnswers));
}

da_disk_in_use_answer AskDiskInUse(uint32_t serial, const char16_t* openFiles) {
    // A null text is recorded as an empty string, so the two look alike in the record.
    g_current->diskInUseQuestions.push_back(
        {serial, openFiles != nullptr ? std::u16string(openFiles) : std::u16string()});
    return static_cast<da_disk_in_use_answer>(Next(g_current->diskInUseAnswers));
}

char16_t* OpenFiles(uint8_t* owned) {
    ++g_current->openFilesAsked;
    // The request is counted even when there is no text; owned is then left as the caller set it.
    if (g_current->openFiles.empty())
        return nullptr;
    // The extra character copies the terminator: a text of 3 characters takes 4 * 2 = 8 bytes. It
    // comes from malloc because the caller takes it over, to be released with free.
    const size_t bytes = (g_current->openFiles.size() + 1) * sizeof(char16_t);
    auto* text = static_cast<char16_t*>(std::malloc(bytes));
    std::memcpy(text, g_current->openFiles.c_str(), bytes);
    *owned = 1;
    return text;
}

da_lock_answer AskLock(uint32_t holderId, uint32_t word, const char16_t* openFiles) {
    g_current->lockQuestions.push_back(
        {holderId, word, openFiles != nullptr ? std::u16string(openFiles) : std::u16string()});
    return static_cast<da_lock_answer>(Next(g_current->lockAnswers));
}

void VolumeProgressReport(uint32_t holderId, uint32_t done, uint32_t total, uint8_t /*flag*/) {
    g_current->volumeProgress.push_back({holderId, done, total});
}

}  // namespace

ScriptedCallbacks::ScriptedCallbacks()
    : ioError_(da_io_error_callback_slot(), AskIoError),
      diskInUse_(da_disk_in_use_callback_slot(), AskDiskInUse),
      openFiles_(da_open_files_callback_slot(), OpenFiles),
      lockQuestion_(da_lock_question_callback_slot(), AskLock),
      volumeProgress_(da_volume_progress_callback_slot(), VolumeProgressReport) {
    g_current = this;
}

ScriptedCallbacks::~ScriptedCallbacks() {
    g_current = nullptr;
}

}  // namespace DaTesting
