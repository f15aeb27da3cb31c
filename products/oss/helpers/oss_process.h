// Thin wrappers over the process environment and thread-specific storage.
#pragma once

#include <pthread.h>

#include "common/ustring.h"

namespace oss {

// NAME=VALUE in the process environment, both narrowed to 8-bit text.
void set_env(const UString& name, const UString& value);
// The value, empty when the variable is not set.
[[nodiscard]] UString get_env(const UString& name);

using tss_key = pthread_key_t;
// A new key whose values the destructor receives at thread exit; true on failure, as for the
// others.
[[nodiscard]] bool tss_create(tss_key& key, void (*destructor)(void*));
[[nodiscard]] bool tss_delete(tss_key key);
[[nodiscard]] void* tss_get(tss_key key);
[[nodiscard]] bool tss_set(tss_key key, void* value);

}  // namespace oss
