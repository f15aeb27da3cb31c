// The records of the network configuration: an interface's link state, its configuration
// (also the record callers pass in and get back), and its DHCP client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DHCPNetRecords {

struct LinkInfo {
    uint8_t autoneg = 0;  // 1 on
    uint32_t speed = 0;   // Mbit/s: 10, 100 or 1000
    uint8_t full_duplex = 0;
    uint8_t link_up = 0;
    // Bit 0 autoneg known, bit 1 speed known, bit 2 full_duplex known, bit 3 link_up known.
    uint32_t valid = 0;
};

// Link modes.
inline constexpr uint32_t kLinkAuto = 0;
inline constexpr uint32_t kLinkModeCount = 7;  // 0 auto, 1/2 10 half/full, 3/4 100, 5/6 1000

// Bits of InterfaceInfo::flags.
inline constexpr uint32_t kByDhcp = 1;
inline constexpr uint32_t kDnsFromDhcp = 2;
inline constexpr uint32_t kWinsFromDhcp = 4;
inline constexpr uint32_t kRoutersFromDhcp = 8;

struct InterfaceInfo {
    std::string mac;  // "%02X:%02X:%02X:%02X:%02X:%02X", empty when unknown
    uint32_t flags = 0;
    std::string address;
    std::string subnet;
    std::vector<std::string> routers;
    std::vector<std::string> dns;
    std::vector<std::string> wins;
    bool configured = false;  // a DHCP lease is bound
    std::string domain;
    std::string netdev_word;
    std::string netdev_text;
    uint64_t counters[16] = {};
    bool may_set_host_name = true;
    LinkInfo link;
    uint32_t link_mode = 0;
    int32_t supported_modes = -1;  // bit n: link mode n; -1 unknown
};

}  // namespace DHCPNetRecords
