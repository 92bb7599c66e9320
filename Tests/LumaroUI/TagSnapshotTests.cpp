/*
 * Renders widgets into image files, one for each picture name and colour scheme. Single tags and
 * the stack come from a TagScene, while banners and the offer are also built on their own; save()
 * does the drawing and writing for them all. The last test replaces Qt's animation clock to catch
 * tags in the middle of their motion.
 */
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Tags/AutoOfferTag.h"
#include "LumaroUI/Tags/LearnedTag.h"
#include "LumaroUI/Tags/TagStack.h"
#include "LumaroUI/Tags/TagView.h"
#include "TagScene.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

// Pictures of the tags, the banner, the offer and the whole stack in both schemes, written into the
// build tree for a person to look at; produced, not compared (fonts differ between machines).
namespace lumaro {
namespace {

using Status = Departure::Status;
using test::TagScene;
using test::waiting;
using test::withStatusFor;

// Image pixels per widget unit. It scales both the image's size and its painter, and the two must
// agree.
constexpr double ratio = 2;

struct Scheme {
    const char* name;
    ColorScheme scheme;
    QColor desktop; // what lies under the panel
};
const Scheme schemes[] = {{"dark", ColorScheme::dark, QColor(58, 62, 72)},
                          {"light", ColorScheme::light, QColor(196, 202, 212)}};

// Draws the widget at its preferred size with a margin of 16 around it. A widget of 388 by 28
// needs 420 by 60 units, which makes an image of 840 by 120 pixels.
void save(QWidget& widget, const Scheme& scheme, const QString& name) {
    widget.resize(widget.sizeHint());
    const int margin = 16;
    QImage image((widget.size() + QSize(2 * margin, 2 * margin)) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so that the painter works in widget units and the margin is not halved.
    image.setDevicePixelRatio(ratio);
    image.fill(scheme.desktop);
    {
        // The painter has its own block so that it has finished with the image before the image is
        // saved.
        QPainter painter(&image);
        // DrawChildren without the window background lets the desktop colour show wherever the
        // widget paints nothing.
        widget.render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    }
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/tags");
    QDir().mkpath(folder);
    const QString path =
        folder + u'/' + name + u'-' + QString::fromUtf8(scheme.name) + QStringLiteral(".png");
    // A failed ASSERT leaves save() but not the calling test, so the remaining pictures are still
    // attempted.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

Proposal finance() {
    Proposal p =
        test::proposal("Finance", "PDFs from your bank go to Finance", "/home/you/Documents/Finance");
    p.pathLabel = "Documents › Finance › 2026";
    return p;
}

TEST(TagSnapshots, EachStateOfATag) {
    Departure waitingFile = waiting(1, "statement-december.pdf", finance());
    waitingFile.facts.kind = FileKind::document;
    Departure failed = waitingFile;
    // A failure without a clash; the clashed file below carries both. In both the status remains
    // waiting.
    failed.failure =
        "The system didn't let Lumaro use “statement-december.pdf”. Check its permissions in your "
        "file manager.";
    Departure clashed = waitingFile;
    clashed.clash = Departure::Clash{};
    clashed.failure =
        "“statement-december.pdf” is already in Finance. Keep both, or leave this one in Downloads?";
    Departure copying = withStatusFor(waiting(1, "holiday.mov", finance()), Status::moving);
    copying.facts.kind = FileKind::video;
    copying.progress = 0.42;
    Departure moved = withStatusFor(waitingFile, Status::departed);
    moved.automatic = true;
    moved.recordID = Uuid::random();
    // The brackets and the ampersand would vanish or turn into formatting if the name were read as
    // rich text.
    Departure kept = withStatusFor(waiting(1, "<b>notes<b> & more.txt", std::nullopt), Status::held);
    // Lines that once were cut with room to spare beside the action word.
    Proposal thumbnails = test::proposal("Thumbnails", "Stills of the series", "/home/you/Videos/Thumbnails");
    thumbnails.pathLabel = "Videos › Episode 15 › Thumbnails";
    Departure longPath = waiting(1, "ep15-still-0042.png", thumbnails);
    longPath.facts.kind = FileKind::image;
    Departure unsorted = waiting(1, "mystery.bin", std::nullopt);

    const std::pair<const char*, Departure> states[] = {
        {"waiting", waitingFile}, {"failed", failed}, {"clashed", clashed},  {"copying", copying},
        {"moved", moved},         {"kept", kept},     {"long-path", longPath}, {"unsorted", unsorted},
    };
    for (const Scheme& scheme : schemes) {
        for (const auto& [name, departure] : states) {
            // A new scene for each picture keeps one state from leaking into the next. Every
            // departure above has id 1, so the same tag list serves them all.
            TagScene scene({departure}, {1}, {9, Appearance{scheme.scheme, false}});
            scene.ticks(30); // a third of the countdown gone
            TagView* tag = scene.stack->tag(1);
            ASSERT_NE(tag, nullptr);
            save(*tag, scheme, QString::fromUtf8(name));
        }
    }
}

TEST(TagSnapshots, BannerOfferAndStack) {
    for (const Scheme& scheme : schemes) {
        const Appearance appearance{scheme.scheme, false};
        LearnedTag banner(QStringLiteral("invoices.example → Finance"), appearance);
        save(banner, scheme, QStringLiteral("learned"));
        LearnedTag longBanner(
            QStringLiteral(
                "A very long series label of downloaded statements → Documents › Finance › Statements"),
            appearance);
        save(longBanner, scheme, QStringLiteral("learned-long"));

        std::vector<Departure> files;
        for (std::uint64_t id = 1; id <= 4; ++id) {
            Departure d = waiting(id, "statement-" + std::to_string(id) + ".pdf", finance());
            d.facts.kind = FileKind::document;
            files.push_back(d);
        }
        // Tags 2, 3 and 4 are on show and tag 1 is behind the pill, so the unsorted file is the
        // middle tag.
        files[2].proposal.reset();
        TagScene scene(files, {1, 2, 3, 4}, {9, appearance});
        Route route = scene.model().routes().front();
        // This raises the count in a copy, enough for the offer drawn by itself. The model's own
        // route is raised further down, before the stack makes its offer.
        route.uses = 5;
        AutoOfferTag offer(scene.model(), route, appearance);
        save(offer, scheme, QStringLiteral("offer"));

        test::AppModelTestAccess::editState(scene.model(),
                                            [&](LumaroState& state) { state.routes.front().uses = 5; });
        AppModel::PreviewState preview;
        preview.autoOffer = route.id;
        scene.model().loadPreviewState(preview);
        // Ends the entrances, so the stack is drawn at rest.
        scene.stack->settle();
        save(*scene.stack, scheme, QStringLiteral("stack"));
    }
}

// Qt's animations on a clock the test moves by hand.
class HandDrivenAnimations final : public QAnimationDriver {
public:
    HandDrivenAnimations() { install(); }
    ~HandDrivenAnimations() override { uninstall(); }
    HandDrivenAnimations(const HandDrivenAnimations&) = delete;
    HandDrivenAnimations& operator=(const HandDrivenAnimations&) = delete;

    [[nodiscard]] qint64 elapsed() const override { return now_; }
    void step(qint64 ms) {
        // Qt starts new animations from its event loop, in two rounds, before they follow the clock.
        for (int round = 0; round < 5 && !isRunning(); ++round)
            QCoreApplication::processEvents();
        // The time is raised first, because advance() has the animations read elapsed().
        now_ += ms;
        advance();
    }

private:
    qint64 now_ = 0;
};

TEST(TagSnapshots, TagsLeavingHalfway) {
    for (const Scheme& scheme : schemes) {
        // Declared before the scene, so the stack and its animations are gone when the clock is
        // uninstalled.
        HandDrivenAnimations clock;
        std::vector<Departure> files;
        for (std::uint64_t id = 1; id <= 3; ++id)
            files.push_back(waiting(id, "statement-" + std::to_string(id) + ".pdf", finance()));
        TagScene scene(files, {1, 2, 3}, {9, Appearance{scheme.scheme, false}});
        // The scene took a copy of the list, so files[2] is still here; it has id 3.
        Departure moved = withStatusFor(files[2], Status::departed);
        // The model must know the file as departed before its tag is dismissed, since a dismissed
        // tag whose file still waits shrinks away instead.
        scene.change(moved);
        scene.model().dismissTag(3); // moved: slides out sideways
        scene.model().expireTag(1);  // ran out: shrinks away to the lower left
        // 150 ms is half of the 0.3 s a dismissed tag takes and a third of the 0.45 s of an
        // expired one, so both are caught on their way.
        clock.step(150);
        EXPECT_TRUE(scene.stack->isAnimating());
        save(*scene.stack, scheme, QStringLiteral("leaving"));
        scene.stack->settle();
    }
}

} // namespace
} // namespace lumaro
