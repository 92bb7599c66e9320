/*
 * Works out what the Help menu can open, from a Configured value that defaults to the build's
 * constants. Nothing is opened here: help, whatsNew and feedback return a target, or nullopt when
 * there is none to use, and the caller acts on it.
 */
#include "Lumaro/Menu/Links.h"

#include "Lumaro/BuildInfo.h"

#include <filesystem>
#include <system_error>

namespace lumaro::Links {
namespace {

QString text(std::string_view value) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

const Configured& built() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Configured links{
        .helpFiles = {std::string(BuildInfo::installedHelp), std::string(BuildInfo::sourceHelp)},
        .updatesUrl = std::string(BuildInfo::updatesUrl),
        .feedbackAddress = std::string(BuildInfo::feedbackAddress),
    };
    return links;
}

std::optional<std::string> help(const Configured& links) {
    for (const std::string& file : links.helpFiles) {
        std::error_code ignored;
        // With an error code, a path that cannot be examined counts as missing instead of
        // throwing; a folder is passed over too.
        if (!file.empty() && std::filesystem::is_regular_file(file, ignored)) return file;
    }
    return std::nullopt;
}

std::optional<QUrl> whatsNew(const Configured& links) {
    if (links.updatesUrl.empty()) return std::nullopt;
    // Strict mode rejects a malformed address where the default mode would try to repair it.
    const QUrl url(QString::fromStdString(links.updatesUrl), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QUrl> feedback(const QString& version, const Configured& links) {
    if (links.feedbackAddress.empty()) return std::nullopt;
    // Version "0.1.0 (1)" gives "Lumaro 0.1.0 (1) feedback", which is encoded below as
    // "Lumaro%200.1.0%20%281%29%20feedback".
    const QString subject = text(BuildInfo::productName) + u' ' + version + QStringLiteral(" feedback");
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromStdString(links.feedbackAddress));
    // Everything but unreserved characters encoded, so a version holding "&", "#" or "+" can neither
    // end the subject nor change it.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QUrl::StrictMode);
    return url;
}

QString version() {
    return text(BuildInfo::version);
}

QString aboutText() {
    // The text is rich text, so the version is escaped: a "<" or "&" in it would otherwise be read
    // as markup.
    return QStringLiteral("<b>Lumaro</b><br>Version %1<p style=\"font-size: 11px\">Sorts your downloads the way "
                          "you would.<br>Everything stays on this computer.</p>")
        .arg(version().toHtmlEscaped());
}

} // namespace lumaro::Links
