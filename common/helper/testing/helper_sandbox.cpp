/*
 * Replaces the host resolver with lookups in two maps for as long as a HelperSandbox lives. The
 * resolver functions take no object, so the tables and the counter are static and shared; the
 * constructor resets them before installing the fake, and the destructor puts the former resolver
 * back.
 */
#include "common/helper/testing/helper_sandbox.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace helper_testing {
namespace {

bool FakeNameByAddress(const void* address, int length, int family, std::string& name) {
    // Counted before the search, so misses count as well.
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
    box_.MakeDir("bin");
    box_.MakeDir("etc");
    namesByAddress.clear();
    addressesByName.clear();
    resolverCalls = 0;
    oldResolver_ = Platform::SetHostResolver(&kFakeResolver);
}

HelperSandbox::~HelperSandbox() {
    Platform::SetHostResolver(oldResolver_);
}

void HelperSandbox::InstallHelper(const std::string& body) const {
    box_.WriteScript("bin/qsamba", body);
}

}  // namespace helper_testing
