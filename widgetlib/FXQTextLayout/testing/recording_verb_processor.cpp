// A stand-in for the widget library's verb processor in the layout's tests: verbs get ids in the
// order they are first asked for, and every execution is recorded.
#include "widgetlib/FXQTextLayout/testing/recording_verb_processor.h"

#include <map>

namespace {

std::map<std::string, int32_t>& verbIds() {
    static std::map<std::string, int32_t> ids;
    return ids;
}

}  // namespace

std::vector<std::string>& recordedVerbs() {
    static std::vector<std::string> verbs;
    return verbs;
}

FXQVerbProcessor::FXQVerbProcessor(FXApp* app) : app_(app) {}

FXQVerbProcessor::~FXQVerbProcessor() = default;

int32_t FXQVerbProcessor::getVerbId(const std::string& verb) {
    auto& ids = verbIds();
    auto found = ids.find(verb);
    if (found != ids.end()) {
        return found->second;
    }
    const int32_t id = 1000 + static_cast<int32_t>(ids.size());
    ids[verb] = id;
    return id;
}

bool FXQVerbProcessor::executeVerb(const std::string& verb) {
    recordedVerbs().push_back(verb);
    return verbIds().count(verb) != 0;
}
