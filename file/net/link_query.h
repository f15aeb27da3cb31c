// Link queries of one network interface through the ethtool request (SIOCETHTOOL) on a
// datagram socket of its own: link state, supported and current link modes, and setting a mode.
#pragma once

#include <cstdint>
#include <string>

#include "file/net/interface_info.h"

class link_query {
public:
    // The name is cut to the request's 16 bytes.
    explicit link_query(const std::string& name);
    ~link_query();
    link_query(const link_query&) = delete;
    link_query& operator=(const link_query&) = delete;

    // Fills the link state (ETHTOOL_GSET, then ETHTOOL_GLINK), clearing the valid bits of what
    // is not known.
    void link_state(DHCPNetRecords::LinkInfo& link);
    // Bit n for each supported link mode; -1 when the settings cannot be read.
    [[nodiscard]] int32_t supported_modes();
    // Sets the link mode (0 to 6); `current` is the interface's known link state. True when the
    // mode is in force: already negotiating for mode 0, or ETHTOOL_SSET accepted.
    [[nodiscard]] bool set_mode(uint32_t mode, const DHCPNetRecords::LinkInfo& current);

    // The current mode of a link state: 1 to 6 for a fixed speed and duplex, else 0.
    [[nodiscard]] static uint32_t current_mode(const DHCPNetRecords::LinkInfo& link);

private:
    [[nodiscard]] bool request(void* record);

    int socket_;
    char name_[16];
};
