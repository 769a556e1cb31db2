// The program's icon: the scalable SVG must draw the same picture as the PNG sizes, since both are
// written from one description and a theme may show either.

#include "tools/appicon/app_icon.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QXmlStreamReader>

namespace tq::tools {
namespace {

QColor FillOf(const QXmlStreamAttributes& attributes) {
  QColor colour(attributes.value("fill").toString());
  if (attributes.hasAttribute("fill-opacity")) colour.setAlphaF(attributes.value("fill-opacity").toFloat());
  return colour;
}

// The shapes back from the SVG text: the rectangles and polygons the writer makes, nothing else.
std::vector<IconShape> ShapesOfSvg(const QString& svg, QString& problem) {
  std::vector<IconShape> shapes;
  QXmlStreamReader reader(svg);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = reader.attributes();
    if (reader.name() == QLatin1String("rect")) {
      const double x = a.value("x").toDouble(), y = a.value("y").toDouble();
      shapes.push_back(IconShape{{QPointF(x, y), QPointF(x + a.value("width").toDouble(), y + a.value("height").toDouble())},
                                 a.value("rx").toDouble(), FillOf(a)});
    } else if (reader.name() == QLatin1String("polygon")) {
      IconShape shape{{}, 0, FillOf(a)};
      for (const QString& point : a.value("points").toString().split(' ', Qt::SkipEmptyParts)) {
        const QStringList xy = point.split(',');
        if (xy.size() != 2) problem = "a polygon point is not x,y: " + point;
        shape.outline.emplace_back(xy.value(0).toDouble(), xy.value(1).toDouble());
      }
      shapes.push_back(shape);
    } else if (reader.name() != QLatin1String("svg")) {
      problem = "an element the icon does not use: " + reader.name().toString();
    }
  }
  if (reader.hasError()) problem = "not well-formed XML: " + reader.errorString();
  return shapes;
}

TEST(AppIcon, TheSvgDrawsThePictureOfThePngs) {
  const std::vector<IconShape> shapes = AppIconShapes();
  const QString svg = AppIconSvg(shapes);
  QString problem;
  const std::vector<IconShape> from_svg = ShapesOfSvg(svg, problem);
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  ASSERT_EQ(from_svg.size(), shapes.size()) << svg.toStdString();
  for (int pixels : {16, 48, 256}) {
    SCOPED_TRACE(pixels);
    EXPECT_EQ(AppIconImage(from_svg, pixels), AppIconImage(shapes, pixels));
  }
}

TEST(AppIcon, EachSizeFillsItsSquareWithTransparentCorners) {
  const std::vector<IconShape> shapes = AppIconShapes();
  for (int pixels : kAppIconSizes) {
    SCOPED_TRACE(pixels);
    const QImage image = AppIconImage(shapes, pixels);
    ASSERT_EQ(image.size(), QSize(pixels, pixels));
    // The tile's rounded corner leaves the very corner clear, and the tile reaches the middle of
    // every edge: the picture is scaled to the size, not drawn at 256 and cut.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(pixels - 1, pixels - 1)), 0);
    const int edge = pixels * 12 / 256;  // just inside the tile's 8-unit margin
    for (QPoint point : {QPoint(pixels / 2, edge), QPoint(edge, pixels / 2), QPoint(pixels / 2, pixels - 1 - edge),
                         QPoint(pixels - 1 - edge, pixels / 2)}) {
      EXPECT_GT(qAlpha(image.pixel(point)), 128) << point.x() << "," << point.y();
    }
  }
}

}  // namespace
}  // namespace tq::tools
