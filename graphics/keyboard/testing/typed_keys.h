// Console scan codes (US layout) for tests that type on the recorded console: a text's
// characters pressed and released (letters, digits, space, '-', '.', ';', ',', '\'' and upper
// case with Shift), Alt with a letter, and a single key.
//
//     display.console.Type(key_testing::Typed("Backup 2"));
//     display.console.Type(key_testing::Key(key_testing::kReturn));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace key_testing {

std::vector<uint8_t> Typed(const std::string& text);
std::vector<uint8_t> Alt(char letter);
std::vector<uint8_t> Key(uint8_t code);

}  // namespace key_testing
