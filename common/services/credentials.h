// The function that asks the user for network credentials: it is given the directory to log on
// to (a host or a share of the network neighbourhood) and the current user name, and answers
// whether the user gave credentials for it. The user interface registers one at start-up.
#pragma once

class rio_dir;

namespace Common {

using CredentialsCallback = bool (*)(rio_dir* directory, const char16_t* user);

// With `processWide` the function replaces the process-wide one and the old one is answered;
// otherwise it becomes the calling thread's own, which takes precedence for that thread (the
// thread's previous one is answered).
CredentialsCallback set_credentials_callback(CredentialsCallback function, bool processWide);
// The calling thread's function when it has one, else the process-wide one; null when none.
[[nodiscard]] CredentialsCallback credentials_callback();

}  // namespace Common
