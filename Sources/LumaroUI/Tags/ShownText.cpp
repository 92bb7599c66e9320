/*
 * Rewrites text character by character so that it stays on one line, and escapes it for menus and
 * tooltips.
 */
#include "LumaroUI/Tags/ShownText.h"

#include <QTextDocument>

namespace lumaro::ShownText {

namespace {

bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

QString line(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Whole code points, so a character outside the 16-bit range is not split into surrogates.
    for (const char32_t c : text.toUcs4()) {
        // Tested first, because tab and the line breaks below 0x20 would otherwise become U+FFFD.
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
            out.append(u' ');
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || isBidiControl(c)) {
            out.append(QChar(0xFFFD));
        } else {
            out.append(QString::fromUcs4(&c, 1));
        }
    }
    return out;
}

QString line(std::string_view bytes) {
    return line(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

QString menu(const QString& text) {
    return line(text).replace(u'&', QStringLiteral("&&"));
}

QString toolTip(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace lumaro::ShownText
