#include "common/services/credentials.h"

#include <atomic>

namespace Common {
namespace {

std::atomic<CredentialsCallback> g_processWide{nullptr};
thread_local CredentialsCallback t_own = nullptr;

}  // namespace

CredentialsCallback set_credentials_callback(CredentialsCallback function, bool processWide) {
    if (processWide)
        return g_processWide.exchange(function);
    const CredentialsCallback previous = t_own;
    t_own = function;
    return previous;
}

CredentialsCallback credentials_callback() {
    return t_own != nullptr ? t_own : g_processWide.load();
}

}  // namespace Common
