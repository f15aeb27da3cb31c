#include "products/oss/helpers/oss_process.h"

#include <cstdlib>

#include "products/oss/helpers/oss_text.h"

namespace oss {

void set_env(const UString& name, const UString& value) {
    std::string n = to_narrow(name);
    if (n.empty() || n.find('=') != std::string::npos)
        return;  // setenv refuses such names; there is nothing to set
    // The name was checked above: only a failed allocation could refuse it, and the child then runs
    // without the variable
    (void)setenv(n.c_str(), to_narrow(value).c_str(), 1);
}

UString get_env(const UString& name) {
    const char* v = std::getenv(to_narrow(name).c_str());
    return v == nullptr ? UString() : to_wide(v);
}

bool tss_create(tss_key& key, void (*destructor)(void*)) {
    return pthread_key_create(&key, destructor) != 0;
}

bool tss_delete(tss_key key) {
    return pthread_key_delete(key) != 0;
}

void* tss_get(tss_key key) {
    return pthread_getspecific(key);
}

bool tss_set(tss_key key, void* value) {
    return pthread_setspecific(key, value) != 0;
}

}  // namespace oss
