#include "LumaroUI/Board/BoardMetrics.h"
#include "LumaroUI/Board/BoardShape.h"
#include "Support/TempDir.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {
namespace {

// The points the outline passes through (ends of lines and curves), in order, without the closing one.
std::vector<QPointF> vertices(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto element = path.elementAt(i);
        if (element.isCurveTo()) {
            points.emplace_back(path.elementAt(i + 2));
            i += 2;
        } else {
            points.emplace_back(element);
        }
    }
    if (points.size() > 1 && points.front() == points.back()) points.pop_back();
    return points;
}

TEST(BoardShape, AttachedOutlineStandsOnItsEdgeWithFlaredFeet) {
    const struct {
        BoardEdge edge;
        QRectF rect;
        std::vector<QPointF> points;
    } cases[] = {
        {BoardEdge::bottom,
         {0, 0, 300, 62},
         {{0, 62}, {18, 44}, {18, 24}, {42, 0}, {258, 0}, {282, 24}, {282, 44}, {300, 62}}},
        {BoardEdge::top,
         {0, 0, 300, 62},
         {{0, 0}, {18, 18}, {18, 38}, {42, 62}, {258, 62}, {282, 38}, {282, 18}, {300, 0}}},
        {BoardEdge::left,
         {0, 0, 80, 300},
         {{0, 0}, {18, 18}, {56, 18}, {80, 42}, {80, 258}, {56, 282}, {18, 282}, {0, 300}}},
        {BoardEdge::right,
         {0, 0, 80, 300},
         {{80, 0}, {62, 18}, {24, 18}, {0, 42}, {0, 258}, {24, 282}, {62, 282}, {80, 300}}},
        {BoardEdge::bottom,
         {10, 20, 300, 62},
         {{10, 82}, {28, 64}, {28, 44}, {52, 20}, {268, 20}, {292, 44}, {292, 64}, {310, 82}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge.rawValue());
        const QPainterPath path = BoardShape{24, 18, true, c.edge}.path(c.rect);
        EXPECT_EQ(vertices(path), c.points);
        EXPECT_EQ(path.boundingRect(), c.rect);
    }
}

TEST(BoardShape, AttachedFeetAreConcave) {
    const QPainterPath path = BoardShape{24, 18, true, BoardEdge::bottom}.path({0, 0, 300, 62});
    // A straight foot would run along the chord from (0, 62) to (18, 44); the concave one leaves the
    // space between chord and curve empty.
    EXPECT_TRUE(path.contains(QPointF(12, 60)));
    EXPECT_FALSE(path.contains(QPointF(12, 55)));
    EXPECT_FALSE(path.contains(QPointF(288, 55)));
}

TEST(BoardShape, FloatingOutlineIsARoundedRectInsetByTheFlareAlongTheEdge) {
    const struct {
        BoardEdge edge;
        QRectF rect;
        QRectF body;
    } cases[] = {
        {BoardEdge::bottom, {0, 0, 780, 100}, {18, 0, 744, 100}},
        {BoardEdge::top, {5, 5, 780, 100}, {23, 5, 744, 100}},
        {BoardEdge::left, {0, 0, 112, 516}, {0, 18, 112, 480}},
        {BoardEdge::right, {0, 0, 112, 516}, {0, 18, 112, 480}},
        {BoardEdge::bottom, {0, 0, 336, 44}, {18, 0, 300, 44}}, // corners cut back to half the height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge.rawValue());
        const QPainterPath path = BoardShape{24, 18, false, c.edge}.path(c.rect);
        EXPECT_EQ(path.boundingRect(), c.body);
        EXPECT_TRUE(path.contains(c.body.center()));
        for (const QPointF corner :
             {c.body.topLeft(), c.body.topRight(), c.body.bottomLeft(), c.body.bottomRight()}) {
            EXPECT_FALSE(path.contains(corner + (c.body.center() - corner) * 0.02));
        }
    }
}

TEST(BoardShape, ContinuousCornersMeetTheSidesWithoutABend) {
    const QPainterPath path = continuousRoundedRect({0, 0, 400, 300}, 24);
    // Around each join of side and corner, consecutive chords turn by a hair, not by an angle.
    const auto points = vertices(path);
    ASSERT_GT(points.size(), 8U);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % points.size()];
        const QPointF c = points[(i + 2) % points.size()];
        const QPointF u = b - a;
        const QPointF v = c - b;
        const double cross = u.x() * v.y() - u.y() * v.x();
        const double turn = std::abs(std::atan2(cross, QPointF::dotProduct(u, v)));
        EXPECT_LT(turn, 0.2) << "at " << b.x() << ", " << b.y();
    }
    // Far from the corners the sides are straight and at the rectangle's edges.
    EXPECT_TRUE(path.contains(QPointF(200, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(0.5, 150)));
}

// Draws the outline alone, opaque on transparent, in an image the size of its rect.
QImage rendered(const BoardShape& shape, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.path(QRectF(QPointF(), size)), Qt::black);
    return image;
}

enum class Probe { filled, empty };

Probe at(const QImage& image, QPoint pixel) {
    const int alpha = qAlpha(image.pixel(pixel));
    EXPECT_TRUE(alpha > 230 || alpha < 25) << "an edge pixel at " << pixel.x() << ", " << pixel.y();
    return alpha > 127 ? Probe::filled : Probe::empty;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "LumaroUITests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance =
        qApp != nullptr ? qobject_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *instance;
}

// An open board with a 372-point list, and a closed tab; on a side edge the feet take 36 points of height.
QSize openSize(BoardEdge edge) {
    return {static_cast<int>(BoardMetrics::openFrameWidth(edge)), edge.isSide() ? 506 : 470};
}
QSize closedSize(BoardEdge edge) {
    return {static_cast<int>(BoardMetrics::closedFrameWidth(edge)),
            edge.isSide() ? 230 : static_cast<int>(BoardMetrics::tabHeight)};
}

// Pixels near the screen edge: one in a foot, one in the middle of the edge side, one just inside the
// outer corner's box.
struct Probes {
    QPoint foot;
    QPoint middle;
    QPoint outerCorner;
};
Probes probes(BoardEdge edge, QSize s) {
    switch (edge) {
    case BoardEdge::bottom:
        return {{10, s.height() - 1}, {s.width() / 2, s.height() - 1}, {19, 1}};
    case BoardEdge::top:
        return {{10, 0}, {s.width() / 2, 0}, {19, s.height() - 2}};
    case BoardEdge::left:
        return {{0, 10}, {0, s.height() / 2}, {s.width() - 2, 19}};
    case BoardEdge::right:
        return {{s.width() - 1, 10}, {s.width() - 1, s.height() / 2}, {1, 19}};
    }
    return {};
}

TEST(BoardShapeSnapshot, FeetReachTheScreenEdgeOnlyWhenAttached) {
    (void)app();
    for (const auto edge : BoardEdge::allCases) {
        for (const QSize size : {openSize(edge), closedSize(edge)}) {
            for (const bool attached : {true, false}) {
                SCOPED_TRACE(std::string(BoardEdge(edge).rawValue()) +
                             (attached ? " attached " : " floating ") + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()));
                const QImage image = rendered({24, BoardMetrics::flare, attached, edge}, size);
                const Probes p = probes(edge, size);
                EXPECT_EQ(at(image, p.foot), attached ? Probe::filled : Probe::empty);
                EXPECT_EQ(at(image, p.middle), Probe::filled);
                EXPECT_EQ(at(image, p.outerCorner), Probe::empty);
            }
        }
    }
}

// Sheets to look at: per edge, the open board and the closed tab, attached (left) and floating (right),
// in the dark palette on grey, each rect dotted so the flare's inset shows.
TEST(BoardShapeSnapshot, WritesOneSheetPerEdge) {
    (void)app();
    const std::string folder = test::testRoot() + "/snapshots";
    test::makeFolders(folder);
    constexpr int gap = 24;
    for (const auto edge : BoardEdge::allCases) {
        const QSize open = openSize(edge);
        const QSize closed = closedSize(edge);
        QImage sheet(2 * open.width() + 3 * gap, open.height() + closed.height() + 3 * gap,
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(128, 128, 128));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        int column = 0;
        for (const bool attached : {true, false}) {
            const double x = gap + column++ * (open.width() + gap);
            for (const auto& [size, y] : {std::pair{open, gap}, std::pair{closed, 2 * gap + open.height()}}) {
                const QRectF rect(QPointF(x, y), size);
                const QPainterPath path = BoardShape{24, BoardMetrics::flare, attached, edge}.path(rect);
                painter.fillPath(path, Qt::black);
                painter.strokePath(
                    path, QPen(QColor(255, 255, 255, 26), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                painter.setPen(QPen(QColor(40, 90, 220), 1, Qt::DotLine));
                painter.drawRect(rect);
            }
        }
        painter.end();
        const std::string file =
            folder + "/board-outline-" + std::string(BoardEdge(edge).rawValue()) + ".png";
        EXPECT_TRUE(sheet.save(QString::fromStdString(file), "PNG")) << file;
    }
}

} // namespace
} // namespace lumaro
