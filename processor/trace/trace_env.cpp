/*
 * Maps keys to environment variables and defaults, and reads, sets or publishes them. A read takes
 * the variable if it has content and otherwise computes the default on the spot, without storing
 * it. Publishing writes the defaults into the process environment, where child processes inherit
 * them and later reads find them.
 */
#include "processor/trace/trace_env.h"

#include "common/util/environment.h"
#include "processor/storage/storage_dirs.h"
#include "processor/storage/storage_identity.h"
#include "processor/trace/catalog_messages.h"

namespace Processor {
namespace {

// The length goes along with the pointer because getBuffer does not promise a terminating zero.
UString ToUString(const icu::UnicodeString& text) {
    return UString(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
}

}  // namespace

const char* trace_env_name(int key) {
    switch (key) {
        case kTraceEnvProductName:
            return "ENV_TRACE_PRODUCT_NAME";
        case kTraceEnvTaskGuid:
            return "ENV_TRACE_TASK_GUID";
        case kTraceEnvProcessGuid:
            return "ENV_TRACE_PROCESS_GUID";
        case kTraceEnvStorageDir:
            return "ENV_TRACE_STORAGE_DIR";
        default:
            return nullptr;
    }
}

String trace_env_default(int key) {
    switch (key) {
        case kTraceEnvProductName:
            return String(catalog_message(kMsgProductFullName));
        case kTraceEnvProcessGuid:
            return process_guid_text();
        case kTraceEnvStorageDir: {
            String name = storage_dir_name();
            if (!name.isEmpty()) {
                return name;
            }
            return String(catalog_message(kMsgProductShortName));
        }
        // The task key lands here too: it has a variable but no default.
        default:
            return String();
    }
}

String trace_env_get(int key) {
    const char* name = trace_env_name(key);
    if (name != nullptr) {
        const UString value = Common::getenv_utf16(ToUString(String(name)));
        if (!value.empty()) {
            return String(value.c_str(), int32_t(value.size()));
        }
    }
    // Also reached by a key without a variable, for which the result is empty.
    return trace_env_default(key);
}

bool trace_env_set(int key, const String& value) {
    const char* name = trace_env_name(key);
    if (name == nullptr) {
        return false;
    }
    return Common::setenv_utf16(ToUString(String(name)), ToUString(value));
}

void trace_env_publish() {
    // The default is computed directly, not through trace_env_get, so a value already in the
    // environment is not carried over.
    for (const int key : {kTraceEnvProductName, kTraceEnvProcessGuid, kTraceEnvStorageDir}) {
        // A refusal cannot happen for these fixed names; nothing to report to the caller.
        (void)trace_env_set(key, trace_env_default(key));
    }
}

}  // namespace Processor
