// What the runtime asks of the boot medium's network configuration. The file access layer
// implements it and installs its one process-wide instance; until then there is none.
#pragma once

#include <string>
#include <vector>

namespace Common {

class DHCPNet {
public:
    struct NetworkInterface {
        std::string address;  // the interface's address as text; empty when it has none
    };

    virtual ~DHCPNet() = default;
    // Whether networking has been configured.
    [[nodiscard]] virtual bool IsConfigured() = 0;
    [[nodiscard]] virtual std::vector<NetworkInterface> Interfaces() = 0;

    // The installed instance, or null. The installer keeps it alive while it is installed.
    [[nodiscard]] static DHCPNet* Instance();
    static void Install(DHCPNet* instance);
};

}  // namespace Common
