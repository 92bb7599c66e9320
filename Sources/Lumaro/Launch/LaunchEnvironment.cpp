/*
 * Derives the launch settings from the environment and the arguments. processEnvironment and
 * processArguments copy the raw input into plain containers, and read works out the folders from
 * those copies. The home is settled first because the data, trash and configuration folders can
 * fall back to places below it. raiseOpenFileLimit stands apart: it changes the process itself.
 */
#include "Lumaro/Launch/LaunchEnvironment.h"

#include "LumaroCore/Facts/Paths.h"

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace lumaro {
namespace {

// A variable set to nothing counts as unset, so the callers' fallbacks cover both cases.
std::optional<std::string> nonEmpty(const Environment& environment, const std::string& name) {
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::string withoutTrailingSlashes(std::string path) {
    // The size check keeps the root folder: "/" stays as it is, while "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string userHome(const Environment& environment) {
    if (auto home = nonEmpty(environment, "HOME")) return withoutTrailingSlashes(*home);
    // getpwuid answers null when the user has no entry; the root folder is then the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// An XDG base folder from its variable, when that holds an absolute path (the base directory rules
// call a relative one invalid).
std::optional<std::string> xdgFolder(const Environment& environment, const char* name) {
    if (auto value = nonEmpty(environment, name); value && value->front() == '/')
        return withoutTrailingSlashes(*value);
    return std::nullopt;
}

} // namespace

LaunchEnvironment LaunchEnvironment::read(const Environment& environment,
                                          const std::vector<std::string>& arguments) {
    LaunchEnvironment launch;
    const auto demoValue = environment.find(kDemoVariable);
    // Only the exact value "1" counts: LUMARO_DEMO=true does not switch the demonstration on, but
    // the argument still can.
    launch.demo = (demoValue != environment.end() && demoValue->second == "1") ||
                  std::find(arguments.begin(), arguments.end(), kDemoArgument) != arguments.end();

    if (auto value = nonEmpty(environment, "LUMARO_HOME")) {
        std::error_code error;
        // A relative value is taken from the current folder; if that cannot be resolved, the value
        // goes on as given.
        auto absolute = std::filesystem::absolute(*value, error);
        launch.lumaroHome = withoutTrailingSlashes(Paths::canonical(error ? *value : absolute.string()));
    }
    launch.logFile = nonEmpty(environment, "LUMARO_LOG");
    if (launch.demo) launch.panelSnapshot = nonEmpty(environment, "LUMARO_PANEL_SNAPSHOT");

    const bool standIn = launch.lumaroHome.has_value();
    launch.home = standIn ? *launch.lumaroHome : userHome(environment);
    const auto xdg = [&](const char* name, const char* fallback) {
        const auto folder = standIn ? std::nullopt : xdgFolder(environment, name);
        return folder.value_or(Paths::appending(launch.home, fallback));
    };
    const std::string dataHome = xdg("XDG_DATA_HOME", ".local/share");
    launch.dataFolder = Paths::appending(dataHome, "Lumaro");
    launch.trashFolder = Paths::appending(dataHome, "Trash");
    launch.configFolder = xdg("XDG_CONFIG_HOME", ".config");
    launch.scratchFolder =
        xdgFolder(environment, "XDG_RUNTIME_DIR").value_or(xdgFolder(environment, "TMPDIR").value_or("/tmp"));
    if (!launch.demo) launch.journalFile = Paths::appending(launch.dataFolder, "inflight.json");
    return launch;
}

Environment processEnvironment() {
    Environment environment;
    // environ itself can be null, for instance after clearenv, hence the check on both pointers.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Splits at the first equals sign only: "A=b=c" gives the name "A" and the value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // The first definition wins, as getenv answers.
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

bool raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur == limit.rlim_max) return true;
    // An unprivileged process may raise its soft limit up to the hard one, but not the hard one
    // itself.
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

std::vector<std::string> processArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // With argc at 0 or 1 the loop never runs and the result is empty.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

} // namespace lumaro
