#include "common/helper/testing/helper_sandbox.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace helper_testing {
namespace {

bool FakeNameByAddress(const void* address, int length, int family, std::string& name) {
    ++HelperSandbox::resolverCalls;
    char text[128];
    if (::inet_ntop(family, address, text, sizeof(text)) == nullptr) {
        return false;
    }
    const auto found = HelperSandbox::namesByAddress.find(text);
    if (found == HelperSandbox::namesByAddress.end()) {
        return false;
    }
    name = found->second;
    return true;
}

bool FakeAddressByName(const std::string& name, std::string& address) {
    ++HelperSandbox::resolverCalls;
    const auto found = HelperSandbox::addressesByName.find(name);
    if (found == HelperSandbox::addressesByName.end()) {
        return false;
    }
    address = found->second;
    return true;
}

const Platform::HostResolver kFakeResolver{FakeNameByAddress, FakeAddressByName};

}  // namespace

HelperSandbox::HelperSandbox() {
    if (const char* old = std::getenv("CORVALEN_ROOT")) {
        hadRoot_ = true;
        oldRoot_ = old;
    }
    ::setenv("CORVALEN_ROOT", temp_.path().c_str(), 1);
    if (::mkdir(temp_.file("bin").c_str(), 0755) != 0 ||
        ::mkdir(temp_.file("etc").c_str(), 0755) != 0) {
        throw std::runtime_error("sandbox folders");
    }
    namesByAddress.clear();
    addressesByName.clear();
    resolverCalls = 0;
    oldResolver_ = Platform::SetHostResolver(&kFakeResolver);
}

HelperSandbox::~HelperSandbox() {
    Platform::SetHostResolver(oldResolver_);
    if (hadRoot_) {
        ::setenv("CORVALEN_ROOT", oldRoot_.c_str(), 1);
    } else {
        ::unsetenv("CORVALEN_ROOT");
    }
}

void HelperSandbox::InstallHelper(const std::string& body) const {
    const std::string path = temp_.file("bin/qsamba");
    file_testing::write_whole(path, "#!/bin/sh\n" + body + "\n");
    if (::chmod(path.c_str(), 0755) != 0) {
        throw std::runtime_error("chmod helper");
    }
}

}  // namespace helper_testing
