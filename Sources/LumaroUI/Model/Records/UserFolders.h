#pragma once

#include <string>

namespace lumaro {

// The user's folders the model works with, resolved once at start so that nothing in the middle of
// the work reads the environment.
struct UserFolders {
    std::string home;
    std::string data;  // the app's own data folder, where the state file lives
    std::string trash; // the user's own Trash folder
    // The user's settings folder, where browsers keep the records of their downloads; empty: none
    // are read.
    std::string config;
    std::string scratch; // where private copies live for a moment

    // From the environment ($LUMARO_HOME replaces the home folder).
    [[nodiscard]] static UserFolders resolve();

    bool operator==(const UserFolders&) const = default;
};

} // namespace lumaro
