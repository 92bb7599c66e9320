#include "LumaroUI/Look/ShownText.h"

#include <QList>
#include <QTextDocument>

namespace lumaro::ShownText {

namespace {

constexpr char16_t replacement = u'\uFFFD';

bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

QString replaced(const QString& text, bool flattenWhitespace) {
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (flattenWhitespace && (c == u'\t' || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)) {
            result.append(u' ');
        } else if (isControl(c) || isBidiControl(c)) {
            result.append(QChar(replacement));
        } else {
            result.append(QString::fromUcs4(&c, 1));
        }
    }
    return result;
}

} // namespace

QString name(const QString& text) {
    return replaced(text, false);
}

QString menuTitle(const QString& text) {
    QString title = replaced(text, true);
    title.replace(u'&', QStringLiteral("&&"));
    return title;
}

// Lines up to this many characters are kept on one line in a tooltip.
constexpr qsizetype kUnwrappedToolTip = 80;

QString toolTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    // Line breaks stay: a failure sentence may run over two lines.
    QString kept = text;
    kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    bool longLine = false;
    for (const QString& line : kept.split(u'\n')) {
        longLine = longLine || line.size() > kUnwrappedToolTip;
        lines.append(name(line).toHtmlEscaped());
    }
    // A rich-text tooltip is word-wrapped to a narrow box, which broke even "Watching · All Clear" in
    // two; only long sentences may wrap.
    const QString style = longLine ? QStringLiteral("pre-wrap") : QStringLiteral("pre");
    return QStringLiteral("<p style=\"white-space:") + style + QStringLiteral("\">") +
           lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QString trayToolTip(const QString& text) {
    const QString plain = replaced(text, true);
    return Qt::mightBeRichText(plain) ? toolTip(text) : plain;
}

} // namespace lumaro::ShownText
