/*
 * Installs a hook in a verb processor that appends each executed name to one list shared by the
 * whole program. The list is never emptied here; callers can clear it through the returned
 * reference.
 */
#include "widgetlib/FXQTextLayout/testing/verb_recorder.h"

#include <algorithm>

#include "processor/reflection/verb_processor.h"

namespace {

class RecordingHook : public Processor::VerbProcessorImpl {
public:
    // Keeps its own copy of the names, so the caller's list need not outlive the call.
    explicit RecordingHook(std::vector<std::string> answering) : answering_(std::move(answering)) {}

    int32_t Execute(const std::string& name, const std::string&) override {
        recordedVerbs().push_back(name);
        return std::find(answering_.begin(), answering_.end(), name) != answering_.end() ? 1 : 0;
    }

private:
    std::vector<std::string> answering_;
};

}  // namespace

std::vector<std::string>& recordedVerbs() {
    static std::vector<std::string> verbs;
    return verbs;
}

void recordVerbs(FXQVerbProcessor& processor, const std::vector<std::string>& answering) {
    const auto hook = Processor::MakeObject<RecordingHook>(answering);
    processor.setHook(Processor::Ref<Processor::VerbProcessor>(hook.Get()));
}
