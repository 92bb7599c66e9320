#pragma once

#include <QString>
#include <QUrl>

// The addresses the Help menu opens, fixed when Lumaro is built (LUMARO_HELP_URL,
// LUMARO_WHATS_NEW_URL, LUMARO_FEEDBACK_ADDRESS).
namespace lumaro::Links {

[[nodiscard]] const QUrl& help();
[[nodiscard]] const QUrl& whatsNew();
// A mail to the feedback address with the subject "Lumaro <version> feedback".
[[nodiscard]] QUrl feedback(const QString& version);

// The version people see: "0.1.0 (1)".
[[nodiscard]] QString version();

} // namespace lumaro::Links
