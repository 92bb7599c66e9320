#include "Lumaro/Menu/Links.h"

#include "Lumaro/BuildInfo.h"

namespace lumaro::Links {
namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

const QUrl& help() {
    static const QUrl url(text(BuildInfo::helpUrl), QUrl::StrictMode);
    return url;
}

const QUrl& whatsNew() {
    static const QUrl url(text(BuildInfo::whatsNewUrl), QUrl::StrictMode);
    return url;
}

QUrl feedback(const QString& version) {
    const QString subject = text(BuildInfo::productName) + u' ' + version + QStringLiteral(" feedback");
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(text(BuildInfo::feedbackAddress));
    // Everything but unreserved characters encoded, so a version holding "&", "#" or "+" can neither
    // end the subject nor change it.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QUrl::StrictMode);
    return url;
}

QString version() {
    return text(BuildInfo::version);
}

} // namespace lumaro::Links
