#include "file/net/net_texts.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool parse_proc_net_dev_line(std::string_view line, std::string& name, uint64_t (&counters)[16]) {
    const size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    size_t begin = 0;
    while (begin < colon && is_space(line[begin])) {
        ++begin;
    }
    name.assign(line.substr(begin, colon - begin));
    std::fill(std::begin(counters), std::end(counters), 0);
    size_t at = colon + 1;
    for (uint64_t& counter : counters) {
        while (at < line.size() && is_space(line[at])) {
            ++at;
        }
        if (at >= line.size() || line[at] < '0' || line[at] > '9') {
            break;
        }
        uint64_t value = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
            const unsigned digit = static_cast<unsigned>(line[at] - '0');
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                value = std::numeric_limits<uint64_t>::max();
            } else {
                value = value * 10 + digit;
            }
            ++at;
        }
        counter = value;
    }
    return true;
}

bool parse_netdev_line(std::string_view line, std::string& name, std::string& word,
                       std::string& text) {
    const size_t first = line.find(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    name.assign(line.substr(0, first));
    const size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        word.assign(line.substr(first + 1));
        text.clear();
    } else {
        word.assign(line.substr(first + 1, second - first - 1));
        text.assign(line.substr(second + 1));
    }
    return true;
}

std::map<std::string, std::string> parse_lease_message(std::string_view message) {
    std::map<std::string, std::string> values;
    while (!message.empty()) {
        const size_t end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return values;
}

bool is_ipv4_text(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return false;
    }
    const std::string copy(text);
    in_addr address{};
    return ::inet_pton(AF_INET, copy.c_str(), &address) == 1;
}

std::string normalize_ipv4(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return {};
    }
    const std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1 || address.s_addr == 0) {
        return {};
    }
    char out[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, out, sizeof(out));
    return out;
}

bool is_host_name(std::string_view text) {
    if (text.empty() || text.size() > 253) {
        return false;
    }
    size_t label = 0;
    char previous = '.';
    for (const char c : text) {
        if (c == '.') {
            if (label == 0 || previous == '-') {
                return false;
            }
            label = 0;
        } else {
            const bool alnum =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && !(c == '-' && label > 0)) {
                return false;
            }
            if (++label > 63) {
                return false;
            }
        }
        previous = c;
    }
    return label > 0 && previous != '-';
}

std::vector<std::string> split_unique_words(std::string_view value) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && is_space(value[at])) {
            ++at;
        }
        size_t end = at;
        while (end < value.size() && !is_space(value[end])) {
            ++end;
        }
        if (end > at) {
            std::string word(value.substr(at, end - at));
            if (!contains(words, word)) {
                words.push_back(std::move(word));
            }
        }
        at = end;
    }
    return words;
}

std::vector<std::string> split_ipv4_words(std::string_view value) {
    std::vector<std::string> words = split_unique_words(value);
    std::erase_if(words, [](const std::string& word) { return !is_ipv4_text(word); });
    return words;
}

std::string resolv_conf_text(const std::vector<std::string>& servers,
                             const std::vector<std::string>& domains) {
    std::string text;
    for (const std::string& server : servers) {
        text += "nameserver " + server + "\n";
    }
    if (!domains.empty()) {
        text += "search";
        for (const std::string& domain : domains) {
            text += " " + domain;
        }
        text += "\n";
    }
    return text;
}

void take_lease_values(const std::map<std::string, std::string>& message,
                       DHCPNetRecords::InterfaceInfo& info) {
    auto value = [&](const char* key) -> std::string {
        const auto found = message.find(key);
        return found != message.end() ? found->second : std::string();
    };
    const std::string ip = value("ip");
    const std::string subnet = value("subnet");
    const std::string domain = value("domain");
    info.address = is_ipv4_text(ip) ? ip : std::string();
    info.subnet = is_ipv4_text(subnet) ? subnet : std::string();
    info.domain = is_host_name(domain) ? domain : std::string();
    info.routers = split_ipv4_words(value("router"));
    info.dns = split_ipv4_words(value("dns"));
    info.wins = split_ipv4_words(value("wins"));
}
