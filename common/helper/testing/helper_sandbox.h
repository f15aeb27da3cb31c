// A sandbox root for the helper tests: a temporary directory set as CORVALEN_ROOT for the life of
// the object, with bin/ and etc/ below it and a way to install a script as the network helper.
// Host-name lookups go to an in-memory resolver table, never to the network.
#pragma once

#include <map>
#include <string>

#include "common/file/testing/test_support.h"
#include "platform/host_resolver.h"

namespace helper_testing {

class HelperSandbox {
public:
    HelperSandbox();
    ~HelperSandbox();
    HelperSandbox(const HelperSandbox&) = delete;
    HelperSandbox& operator=(const HelperSandbox&) = delete;

    [[nodiscard]] const std::string& root() const { return temp_.path(); }
    [[nodiscard]] std::string file(const std::string& name) const { return temp_.file(name); }

    // Installs bin/qsamba as a /bin/sh script with the body.
    void InstallHelper(const std::string& body) const;

    // The fake resolver's tables.
    static inline std::map<std::string, std::string> namesByAddress;
    static inline std::map<std::string, std::string> addressesByName;
    static inline int resolverCalls = 0;

private:
    file_testing::TempDir temp_;
    std::string oldRoot_;
    bool hadRoot_ = false;
    const Platform::HostResolver* oldResolver_ = nullptr;
};

}  // namespace helper_testing
