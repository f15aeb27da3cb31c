// The texts of the two collectors' reports.
#include <algorithm>
#include <cstdio>

#include "fdisk/ver2/profile.h"

namespace Fdisk::Profile {

namespace {

std::string Printf(const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Total and average ticks in billions ("%f"); the average is the integer quotient.
std::string GigaTicks(uint64_t total) {
    return Printf("%f", static_cast<double>(total) / 1e9);
}

std::string AverageGigaTicks(uint64_t total, int count) {
    const uint64_t average = count > 0 ? total / static_cast<uint64_t>(count) : 0;
    return GigaTicks(average);
}

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

std::string StandardCollector::Report() const {
    std::vector<Entry> entries = GetEntries();
    // Entries with equal ticks keep their key order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.ticks > b.ticks; });
    std::string text;
    for (const Entry& entry : entries) {
        text += "\nfunction: " + Text(entry.function) + "\nfile: " + Text(entry.key.GetB()) +
                "\nline: " + Printf("%d", entry.key.GetA()) +
                "\ncount: " + Printf("%d", entry.count) +
                "\ngiga ticks: " + GigaTicks(entry.ticks) +
                "\navg. giga ticks: " + AverageGigaTicks(entry.ticks, entry.count) + "\n";
    }
    return text;
}

std::string HistogramCollector::Report() const {
    const std::vector<Entry> entries = GetEntries();
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const StandardKey& place = entry.key.GetA();
        if (i == 0 || !(entries[i - 1].key.GetA() == place)) {
            text += "\nfunction: " + Text(entry.function) + "\nfile: " + Text(place.GetB()) +
                    "\nline: " + Printf("%d", place.GetA()) + "\n";
        }
        text += "value = " + Printf("%llu", entry.key.GetB()) +
                ", count = " + Printf("%d", entry.count) +
                ", giga ticks = " + GigaTicks(entry.ticks) +
                ", avg. giga ticks = " + AverageGigaTicks(entry.ticks, entry.count) + "\n";
    }
    return text;
}

}  // namespace Fdisk::Profile
