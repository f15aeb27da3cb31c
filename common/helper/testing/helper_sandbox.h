// A sandbox root for the helper tests: a temporary directory set as CORVALEN_ROOT for the life of
// the object, with bin/ and etc/ below it and a way to install a script as the network helper.
// Host-name lookups go to an in-memory resolver table, never to the network.
#pragma once

#include <map>
#include <string>

#include "platform/host_resolver.h"
#include "tests/support/sandbox.h"

namespace helper_testing {

class HelperSandbox {
public:
    HelperSandbox();
    ~HelperSandbox();
    HelperSandbox(const HelperSandbox&) = delete;
    HelperSandbox& operator=(const HelperSandbox&) = delete;

    [[nodiscard]] const std::string& root() const { return box_.path(); }
    [[nodiscard]] std::string file(const std::string& name) const { return box_.File(name); }

    // Installs bin/qsamba as a /bin/sh script with the body.
    void InstallHelper(const std::string& body) const;

    // The fake resolver's tables.
    static inline std::map<std::string, std::string> namesByAddress;
    static inline std::map<std::string, std::string> addressesByName;
    static inline int resolverCalls = 0;

private:
    TestSupport::Sandbox box_;
    TestSupport::ScopedRoot root_{box_.path()};
    const Platform::HostResolver* oldResolver_ = nullptr;
};

}  // namespace helper_testing
