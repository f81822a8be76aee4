// Renders AppIcon.svg into AppIcon-master.png (1024 x 1024, transparent corners). Run once after
// changing the drawing; the PNG is committed, so builds do not need this program.
//
//   g++ -std=c++20 -fPIC make_app_icon.cpp -o /tmp/make_app_icon \
//       $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
//   QT_QPA_PLATFORM=offscreen /tmp/make_app_icon AppIcon.svg AppIcon-master.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_app_icon <in.svg> <out.png>\n");
    return 2;
  }
  QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
  if (!renderer.isValid()) return 1;
  QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, 1024, 1024));
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "PNG")
             ? 0
             : 1;
}
