/*
 * Builds the program icon as an ordered list of filled shapes and renders that one list two ways:
 * as SVG text, and by painting it into a QImage. A shape with corner_radius above zero is a
 * rounded rectangle whose outline holds its two opposite corners; any other shape is a polygon
 * through every outline point. PathOf and AppIconSvg both branch on that same test, so the PNG and
 * SVG versions read each shape identically. WriteAppIcons draws the list once per size in
 * kAppIconSizes, then writes the SVG, and collects the paths that failed instead of stopping.
 */
#include "tools/appicon/app_icon.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace tq::tools {
namespace {

// The two corners become outline[0] and outline[1]; only a radius above zero makes the renderers
// read them as a box, so a radius of 0 here would turn the shape into a two-point polygon.
IconShape Rounded(double left, double top, double right, double bottom, double radius, QColor fill) {
  return IconShape{{QPointF(left, top), QPointF(right, bottom)}, radius, fill};
}

// A radius of 0 marks the shape as a polygon for both renderers.
IconShape Polygon(std::vector<QPointF> points, QColor fill) { return IconShape{std::move(points), 0, fill}; }

QPainterPath PathOf(const IconShape& shape) {
  QPainterPath path;
  if (shape.corner_radius > 0) {
    // The two stored corners span the box, e.g. (8,8) and (248,248) give a 240 x 240 rectangle.
    path.addRoundedRect(QRectF(shape.outline[0], shape.outline[1]), shape.corner_radius, shape.corner_radius);
    return path;
  }
  path.moveTo(shape.outline.front());
  for (std::size_t i = 1; i < shape.outline.size(); ++i) path.lineTo(shape.outline[i]);
  // Closing the subpath joins the last point back to the first, matching how an SVG polygon closes
  // itself.
  path.closeSubpath();
  return path;
}

// Up to six significant digits with no trailing zeros, so 240.0 prints as "240" and an alpha of
// 230/255 prints as "0.901961".
QString Number(double value) { return QString::number(value, 'g', 6); }

QString SvgColour(const QColor& colour) {
  // HexRgb drops alpha, so translucency is written separately, and only when the colour is not
  // fully opaque.
  QString text = QStringLiteral("fill=\"%1\"").arg(colour.name(QColor::HexRgb));
  if (colour.alpha() != 255) text += QStringLiteral(" fill-opacity=\"%1\"").arg(Number(colour.alphaF()));
  return text;
}

}  // namespace

std::vector<IconShape> AppIconShapes() {
  // The tile in the window's colours, a card with its cut corner, its label and contacts, and the
  // four-pointed glint the scene draws over a chosen icon.
  return {
      Rounded(8, 8, 248, 248, 44, QColor(0x14, 0x18, 0x44)),
      Rounded(14, 14, 242, 242, 38, QColor(0x28, 0x30, 0x78)),
      Polygon({{62, 40}, {166, 40}, {198, 72}, {198, 222}, {62, 222}}, QColor(0xd8, 0xdc, 0xe8)),
      Polygon({{166, 40}, {198, 72}, {166, 72}}, QColor(0x9c, 0xa4, 0xbc)),
      Rounded(78, 96, 182, 178, 10, QColor(0x30, 0x00, 0x80)),
      Rounded(86, 104, 174, 124, 6, QColor(0xf0, 0xc0, 0x30)),
      Rounded(76, 192, 88, 214, 2, QColor(0x88, 0x70, 0x20)),
      Rounded(96, 192, 108, 214, 2, QColor(0x88, 0x70, 0x20)),
      Rounded(116, 192, 128, 214, 2, QColor(0x88, 0x70, 0x20)),
      Rounded(136, 192, 148, 214, 2, QColor(0x88, 0x70, 0x20)),
      Rounded(156, 192, 168, 214, 2, QColor(0x88, 0x70, 0x20)),
      Polygon({{196, 124}, {204, 150}, {230, 158}, {204, 166}, {196, 192}, {188, 166}, {162, 158}, {188, 150}},
              QColor(0xff, 0xff, 0xff, 230)),
  };
}

// Every shape becomes one element in list order, so later shapes cover earlier ones just as they
// do when painted.
QString AppIconSvg(const std::vector<IconShape>& shapes) {
  QString svg = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                    .arg(Number(kIconCanvas));
  for (const IconShape& shape : shapes) {
    if (shape.corner_radius > 0) {
      const QRectF box(shape.outline[0], shape.outline[1]);
      // For Rounded(8, 8, 248, 248, 44) this emits x="8" y="8" width="240" height="240" rx="44".
      svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
                 .arg(Number(box.x()), Number(box.y()), Number(box.width()), Number(box.height()),
                      Number(shape.corner_radius), SvgColour(shape.fill));
      continue;
    }
    QStringList points;
    // Points are written as "x,y" pairs separated by spaces, e.g. "166,40 198,72 166,72".
    for (const QPointF& point : shape.outline) points << Number(point.x()) + "," + Number(point.y());
    svg += QStringLiteral("  <polygon points=\"%1\" %2/>\n").arg(points.join(' '), SvgColour(shape.fill));
  }
  svg += QStringLiteral("</svg>\n");
  return svg;
}

QImage AppIconImage(const std::vector<IconShape>& shapes, int pixels) {
  // A premultiplied ARGB image filled with transparency keeps the pixels outside the rounded tile
  // clear in the PNG.
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The shapes are defined on the 256-unit canvas, so a 16-pixel icon is painted at 16 / 256 =
  // 0.0625 and the 256-pixel one at 1.
  painter.scale(pixels / kIconCanvas, pixels / kIconCanvas);
  painter.setPen(Qt::NoPen);
  for (const IconShape& shape : shapes) painter.fillPath(PathOf(shape), shape.fill);
  // Ending the painter before returning makes sure all drawing has been finished on the image.
  painter.end();
  return image;
}

QStringList WriteAppIcons(const QString& folder, const QString& name) {
  QStringList failed;
  const std::vector<IconShape> shapes = AppIconShapes();
  for (int pixels : kAppIconSizes) {
    const QString size = QStringLiteral("%1x%1").arg(pixels);
    const QString apps = folder + "/hicolor/" + size + "/apps";
    const QString file = apps + "/" + name + ".png";
    // Because of the short-circuit, a directory that cannot be created skips drawing that size,
    // and its PNG path is recorded as failed.
    if (!QDir().mkpath(apps) || !AppIconImage(shapes, pixels).save(file, "PNG")) failed << file;
  }
  const QString scalable = folder + "/hicolor/scalable/apps";
  const QString svg_file = scalable + "/" + name + ".svg";
  QFile svg(svg_file);
  // Any step that fails (creating the folder, opening the file, or write reporting an error)
  // records the SVG path.
  if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly) || svg.write(AppIconSvg(shapes).toUtf8()) < 0) {
    failed << svg_file;
  }
  return failed;
}

}  // namespace tq::tools
