#include "platform/testing/scripted_interfaces.h"

#include <linux/sockios.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>

namespace Platform {

int ScriptedInterfaces::Request(int socket, unsigned long code, struct ifreq* request) {
    std::lock_guard lock(mutex_);
    char name[IFNAMSIZ + 1] = {};
    std::memcpy(name, request->ifr_name, IFNAMSIZ);
    Call call{name, code, 0, {}, 0};
    auto found = interfaces_.find(name);
    if (code == SIOCETHTOOL) {
        std::memcpy(&call.ethtoolCommand, request->ifr_data, sizeof(call.ethtoolCommand));
        if (call.ethtoolCommand == ETHTOOL_SSET) {
            std::memcpy(&call.settings, request->ifr_data, sizeof(call.settings));
        }
    } else if (code == SIOCSIFFLAGS) {
        call.flags = request->ifr_flags;
    }
    calls_.push_back(call);
    if (found == interfaces_.end()) {
        errno = ENODEV;
        return -1;
    }
    Interface& interface = found->second;
    auto fail = [](int error) {
        errno = error;
        return -1;
    };
    switch (code) {
        case SIOCGIFHWADDR:
            if (interface.hardwareFails) {
                return fail(EINVAL);
            }
            request->ifr_hwaddr.sa_family = interface.hardwareFamily;
            std::memcpy(request->ifr_hwaddr.sa_data, interface.mac, 6);
            return 0;
        case SIOCGIFFLAGS:
            if (interface.flagsFail) {
                return fail(EINVAL);
            }
            request->ifr_flags = interface.flags;
            return 0;
        case SIOCSIFFLAGS:
            if (interface.flagsFail) {
                return fail(EPERM);
            }
            interface.flags = request->ifr_flags;
            return 0;
        case SIOCETHTOOL:
            switch (call.ethtoolCommand) {
                case ETHTOOL_GSET:
                    if (interface.gsetError != 0) {
                        return fail(interface.gsetError);
                    }
                    std::memcpy(request->ifr_data, &interface.settings, sizeof(interface.settings));
                    static_cast<ethtool_cmd*>(static_cast<void*>(request->ifr_data))->cmd =
                        ETHTOOL_GSET;
                    return 0;
                case ETHTOOL_GLINK: {
                    if (interface.glinkError != 0) {
                        return fail(interface.glinkError);
                    }
                    ethtool_value value{ETHTOOL_GLINK, interface.link};
                    std::memcpy(request->ifr_data, &value, sizeof(value));
                    return 0;
                }
                case ETHTOOL_SSET:
                    if (interface.ssetError != 0) {
                        return fail(interface.ssetError);
                    }
                    interface.settings = call.settings;
                    return 0;
                default:
                    return fail(EOPNOTSUPP);
            }
        default:
            return fail(ENOTTY);
    }
}

void ScriptedInterfaces::Set(const std::string& name, const Interface& interface) {
    std::lock_guard lock(mutex_);
    interfaces_[name] = interface;
}

ScriptedInterfaces::Interface ScriptedInterfaces::Get(const std::string& name) {
    std::lock_guard lock(mutex_);
    return interfaces_[name];
}

std::vector<ScriptedInterfaces::Call> ScriptedInterfaces::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<ScriptedInterfaces::Call> ScriptedInterfaces::Calls(unsigned ethtoolCommand) {
    std::lock_guard lock(mutex_);
    std::vector<Call> calls;
    for (const Call& call : calls_) {
        if (call.code == SIOCETHTOOL && call.ethtoolCommand == ethtoolCommand) {
            calls.push_back(call);
        }
    }
    return calls;
}

}  // namespace Platform
