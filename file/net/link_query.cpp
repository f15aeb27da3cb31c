#include "file/net/link_query.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/interface_requests.h"

using DHCPNetRecords::LinkInfo;

namespace {

// The first six supported-mode bits of the settings, in the order of link modes 1 to 6.
constexpr uint32_t kModeBits[6] = {
    SUPPORTED_10baseT_Half,  SUPPORTED_10baseT_Full,   SUPPORTED_100baseT_Half,
    SUPPORTED_100baseT_Full, SUPPORTED_1000baseT_Half, SUPPORTED_1000baseT_Full,
};
constexpr uint32_t kModeSpeed[6] = {10, 10, 100, 100, 1000, 1000};

}  // namespace

link_query::link_query(const std::string& name)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    std::memset(name_, 0, sizeof(name_));
    std::memcpy(name_, name.data(), name.size() < sizeof(name_) ? name.size() : sizeof(name_));
}

link_query::~link_query() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

bool link_query::request(void* record) {
    ifreq request{};
    std::memcpy(request.ifr_name, name_, sizeof(name_) < IFNAMSIZ ? sizeof(name_) : IFNAMSIZ);
    request.ifr_data = static_cast<char*>(record);
    return Platform::GetInterfaceRequests().Request(socket_, SIOCETHTOOL, &request) == 0;
}

void link_query::link_state(LinkInfo& link) {
    ethtool_cmd settings{};
    settings.cmd = ETHTOOL_GSET;
    if (!request(&settings)) {
        link.valid &= ~7u;
    } else {
        if (settings.autoneg == 0 || settings.autoneg == 1) {
            link.autoneg = settings.autoneg;
            link.valid |= 1;
        } else {
            link.valid &= ~1u;
        }
        const uint32_t speed = ethtool_cmd_speed(&settings);
        if (speed == 10 || speed == 100 || speed == 1000) {
            link.speed = speed;
            link.valid |= 2;
        } else {
            link.valid &= ~2u;
        }
        if (settings.duplex == DUPLEX_HALF || settings.duplex == DUPLEX_FULL) {
            link.full_duplex = settings.duplex == DUPLEX_FULL ? 1 : 0;
            link.valid |= 4;
        } else {
            link.valid &= ~4u;
        }
    }
    ethtool_value value{};
    value.cmd = ETHTOOL_GLINK;
    if (request(&value)) {
        link.link_up = value.data != 0 ? 1 : 0;
        link.valid |= 8;
    } else {
        link.valid &= ~8u;
    }
}

int32_t link_query::supported_modes() {
    ethtool_cmd settings{};
    settings.cmd = ETHTOOL_GSET;
    if (!request(&settings)) {
        return -1;
    }
    int32_t modes = 0;
    for (int i = 0; i < 6; ++i) {
        if ((settings.supported & kModeBits[i]) != 0) {
            modes |= 1 << (i + 1);
        }
    }
    if ((settings.supported & SUPPORTED_Autoneg) != 0 || modes == 0) {
        modes |= 1;
    }
    return modes;
}

uint32_t link_query::current_mode(const LinkInfo& link) {
    if ((link.valid & 7) == 0 || link.autoneg != 0) {
        return 0;
    }
    const uint32_t duplex = link.full_duplex != 0 ? 1 : 0;
    switch (link.speed) {
        case 10:
            return 1 + duplex;
        case 100:
            return 3 + duplex;
        case 1000:
            return 5 + duplex;
        default:
            return 0;
    }
}

bool link_query::set_mode(uint32_t mode, const LinkInfo& current) {
    if (mode == 0 && (current.valid & 1) != 0 && current.autoneg == 1) {
        return true;
    }
    if (mode > 6) {
        return false;
    }
    ethtool_cmd settings{};
    settings.cmd = ETHTOOL_GSET;
    if (!request(&settings)) {
        return false;
    }
    if (mode == 0) {
        settings.autoneg = AUTONEG_ENABLE;
        settings.advertising = ADVERTISED_10baseT_Half | ADVERTISED_10baseT_Full |
                               ADVERTISED_100baseT_Half | ADVERTISED_100baseT_Full |
                               ADVERTISED_1000baseT_Half | ADVERTISED_1000baseT_Full;
    } else {
        settings.autoneg = AUTONEG_DISABLE;
        ethtool_cmd_speed_set(&settings, kModeSpeed[mode - 1]);
        settings.duplex = (mode % 2) == 0 ? DUPLEX_FULL : DUPLEX_HALF;
    }
    settings.cmd = ETHTOOL_SSET;
    return request(&settings);
}
