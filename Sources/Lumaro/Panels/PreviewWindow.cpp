/*
 * Shows one file at a time by loading it and turning to one of three stacked pages: picture, text
 * or facts. Loading comes first, so a file that cannot be read leaves the page, title and
 * visibility as they were. A hide is reported through closed(), whether the user or the program
 * caused it.
 */
#include "Lumaro/Panels/PreviewWindow.h"

#include "Lumaro/Panels/PreviewContent.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStackedLayout>

namespace lumaro {

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), stack_(new QStackedLayout(this)),
      image_(new QLabel(this)), text_(new QPlainTextEdit(this)), facts_(new QLabel(this)) {
    image_->setAlignment(Qt::AlignCenter);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A file name may look like markup; as plain text it is shown literally.
    facts_->setTextFormat(Qt::PlainText);
    facts_->setAlignment(Qt::AlignCenter);
    facts_->setContentsMargins(24, 24, 24, 24);
    stack_->addWidget(image_);
    stack_->addWidget(text_);
    stack_->addWidget(facts_);
}

bool PreviewWindow::showFile(const std::string& path) {
    const auto content = PreviewContent::load(path);
    if (!content) return false;
    setWindowTitle(QString(content->name).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // The text page keeps this full size; the other two replace it.
    QSize size(maxWidth, maxHeight);
    switch (content->kind) {
    case PreviewContent::Kind::image: {
        const QPixmap picture = QPixmap::fromImage(content->image);
        const QPixmap fitted =
            picture.width() > maxWidth || picture.height() > maxHeight
                ? picture.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : picture;
        image_->setPixmap(fitted);
        // A 1000 by 100 picture is scaled to 640 by 64, and the size asked for becomes 640 by 120,
        // with the picture centred in it.
        size = fitted.size().expandedTo(QSize(160, 120));
        stack_->setCurrentWidget(image_);
        break;
    }
    case PreviewContent::Kind::text:
        text_->setPlainText(content->text);
        stack_->setCurrentWidget(text_);
        break;
    case PreviewContent::Kind::facts:
        // One arg() call fills all three places, so a %2 inside the file name is not taken for a
        // place marker.
        facts_->setText(
            QStringLiteral("%1\n%2\n%3")
                .arg(content->name, QLocale().formattedDataSize(content->size), content->mimeName));
        size = facts_->sizeHint().expandedTo(QSize(320, 160));
        stack_->setCurrentWidget(facts_);
        break;
    }
    resize(size);
    if (!isVisible()) show();
    raise();
    return true;
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

} // namespace lumaro
