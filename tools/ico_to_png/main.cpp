// ico_to_png: writes the largest image of an .ico as a PNG, for the desktop menu's icon.
//   ico_to_png IN.ico OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ico_to_png IN.ico OUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
  QImage best;
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    if (image.width() > best.width()) best = image;
  } while (reader.jumpToNextImage());
  if (best.isNull()) {
    std::fprintf(stderr, "ico_to_png: cannot read %s: %s\n", argv[1],
                 reader.errorString().toLocal8Bit().constData());
    return 1;
  }
  if (!best.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "png")) {
    std::fprintf(stderr, "ico_to_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
