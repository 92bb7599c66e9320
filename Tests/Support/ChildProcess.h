#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumaro::test {

// A helper program started by a test, its standard output on a pipe to the test.
struct Child {
    pid_t pid = -1;  // -1: it could not be started
    int output = -1; // read end of its standard output
};

// Starts `program` with `arguments` after its own name, in the test's environment.
[[nodiscard]] Child startChild(const std::string& program, const std::vector<std::string>& arguments);

// Kills the child at once and reaps it; answers its wait status.
int killChild(pid_t pid);

} // namespace lumaro::test
