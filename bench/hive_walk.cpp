// Every key and value of a SYSTEM-sized hive (tens of MB, grown with hivexregedit --merge)
// walked through the offline registry reader (names, types and data of every value, subkeys by
// index), against hivexml of the same file in the same run (its XML sent to /dev/null). The hive
// lies in the page cache for both. Medians of five rounds; the ratio of the times.
//
// BENCH_HIVE_SERVICES sets the number of services per control set (default 2500).
#include <sys/stat.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "common/file/posix_dir.h"
#include "products/oss/registry/file_reg.h"

namespace {

constexpr const char* kProgram = "bench_hive_walk";
constexpr int kRounds = 5;

double Seconds(const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Counts {
    uint64_t keys = 0;
    uint64_t values = 0;
    uint64_t bytes = 0;
};

void Walk(oss::file_reg& key, Counts& counts) {
    ++counts.keys;
    Bench::Touch(key.key_name().data());
    const uint32_t values = key.value_count();
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < values; ++i) {
        UString name = key.value_name(i);
        uint32_t size = 0;
        uint32_t type = 0;
        if (key.read_value_by_index(i, data, size, type)) {
            ++counts.values;
            counts.bytes += size;
        }
        Bench::Touch(name.data());
    }
    const uint32_t subkeys = key.subkey_count();
    for (uint32_t i = 0; i < subkeys; ++i) {
        std::unique_ptr<oss::file_reg> sub(key.open_subkey_by_index(i));
        if (sub)
            Walk(*sub, counts);
    }
}

}  // namespace

int main() {
    const char* services = std::getenv("BENCH_HIVE_SERVICES");
    const std::string count = services != nullptr ? services : "2500";
    const std::string dir = Bench::TempDir(kProgram);
    const std::string make = std::string("bash '") + BENCH_SOURCE_DIR +
                             "/tests/fixtures/hives/make-hives.sh' '" + dir + "' big " + count;
    std::printf("making the hive (%s services per control set) ...\n", count.c_str());
    std::fflush(stdout);
    Bench::Check(std::system(make.c_str()) == 0, kProgram, "making the hive with hivexregedit");
    const std::string hive = dir + "/big.hive";
    struct stat st {};
    Bench::Check(::stat(hive.c_str(), &st) == 0, kProgram, "the hive");
    const std::string hivexml = "hivexml '" + hive + "' > /dev/null";

    posix_dir folder(dir);
    Counts counts;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Seconds([&] {
            counts = Counts();
            std::unique_ptr<oss::file_reg> root(oss::file_reg::open(&folder, u"big.hive", true));
            Bench::Check(root != nullptr, kProgram, "opening the hive");
            Walk(*root, counts);
        }));
        peer.push_back(
            Seconds([&] { Bench::Check(std::system(hivexml.c_str()) == 0, kProgram, "hivexml"); }));
    }
    const double oursTime = Bench::Median(ours);
    const double peerTime = Bench::Median(peer);
    std::printf("hive: %.1f MiB, %llu keys, %llu values, %.1f MiB of value data\n",
                static_cast<double>(st.st_size) / (1 << 20),
                static_cast<unsigned long long>(counts.keys),
                static_cast<unsigned long long>(counts.values),
                static_cast<double>(counts.bytes) / (1 << 20));
    std::printf(
        "walk through file_reg: %.3f s   hivexml: %.3f s   ratio (ours / hivexml): %.2f "
        "(goal: at most 2)\n",
        oursTime, peerTime, oursTime / peerTime);
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
