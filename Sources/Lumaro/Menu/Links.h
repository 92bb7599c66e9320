#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

// What the Help menu opens. Help is the README installed with Lumaro; the update page and the
// feedback address are whatever the build was given (LUMARO_UPDATES_URL, LUMARO_FEEDBACK_MAIL), and a
// build given none says so in words instead of opening an address that leads nowhere.
namespace lumaro::Links {

struct Configured {
    std::vector<std::string> helpFiles; // the first that exists is opened
    std::string updatesUrl;             // empty: none
    std::string feedbackAddress;        // empty: none
};

// What this build was configured with: the README where `cmake --install` puts it, then the one in
// the source tree (a program run from its build tree), and the two build settings.
[[nodiscard]] const Configured& built();

[[nodiscard]] std::optional<std::string> help(const Configured& links = built());
[[nodiscard]] std::optional<QUrl> whatsNew(const Configured& links = built());
// A mail to the feedback address with the subject "Lumaro <version> feedback".
[[nodiscard]] std::optional<QUrl> feedback(const QString& version, const Configured& links = built());

// Said instead when there is nothing to open.
inline constexpr const char* noHelp =
    "Lumaro's documentation is not installed here. It is the README that comes with Lumaro's source.";
inline constexpr const char* noUpdatesPage =
    "Lumaro is updated by your package manager, or by building a newer version from its source.";
inline constexpr const char* noFeedbackAddress =
    "This build of Lumaro has no feedback address. Please report problems where you got Lumaro: your "
    "distribution or its source.";

// The version people see: "0.1.0 (1)".
[[nodiscard]] QString version();

// The about box's text (rich text): the name, the version, and the two lines of credits in small type.
[[nodiscard]] QString aboutText();

} // namespace lumaro::Links
