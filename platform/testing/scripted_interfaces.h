// Scripted answers to the network-interface requests, per interface name, for tests of the
// network configuration that run without network namespaces. An interface that is not scripted
// answers ENODEV to every request; every request is recorded.
#pragma once

#include <linux/ethtool.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/interface_requests.h"

namespace Platform {

class ScriptedInterfaces : public InterfaceRequestSeam {
public:
    struct Interface {
        unsigned short hardwareFamily = 1;  // ARPHRD_ETHER
        unsigned char mac[6] = {};
        bool hardwareFails = false;
        short flags = 0;
        bool flagsFail = false;
        // ETHTOOL_GSET's answer, or failure with gsetError.
        ethtool_cmd settings{};
        int gsetError = 0;
        // ETHTOOL_GLINK's value, or failure with glinkError.
        unsigned link = 1;
        int glinkError = 0;
        // ETHTOOL_SSET: refused with this error (0 accepts and keeps the record as settings).
        int ssetError = 0;
    };
    struct Call {
        std::string name;
        unsigned long code;
        unsigned ethtoolCommand;  // 0 for the flag and address requests
        ethtool_cmd settings;     // what ETHTOOL_SSET asked for
        short flags;              // what SIOCSIFFLAGS asked for
    };

    int Request(int socket, unsigned long code, struct ifreq* request) override;

    void Set(const std::string& name, const Interface& interface);
    [[nodiscard]] Interface Get(const std::string& name);
    [[nodiscard]] std::vector<Call> Calls();
    // The calls with the ethtool command (ETHTOOL_SSET, ...).
    [[nodiscard]] std::vector<Call> Calls(unsigned ethtoolCommand);

private:
    std::mutex mutex_;
    std::map<std::string, Interface> interfaces_;
    std::vector<Call> calls_;
};

}  // namespace Platform
