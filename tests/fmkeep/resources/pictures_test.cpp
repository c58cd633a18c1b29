// The icons and the about box logo: their file formats as the old system defined them, and
// what Qt reads from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <vector>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

// Checks the picture files twice: byte by byte against their headers, then as the QIcon or QImage
// that the module makes of them. Small little-endian readers fetch the header fields, and
// IconEntries() splits an .ico file into its images. The readers do not check their offsets, so
// callers test the size of the data first. The icon tests draw their ids from AllIconIds(), except
// the one for the small image, which looks at icon 1.
unsigned U16(const QByteArray& b, int at) {
  // The low byte comes first, so 34 12 (hex) reads as 0x1234. The casts to quint8 keep bytes from
  // 0x80 up from being sign-extended where char is signed.
  return unsigned(quint8(b[at])) | unsigned(quint8(b[at + 1])) << 8;
}
quint32 U32(const QByteArray& b, int at) {
  return U16(b, at) | quint32(U16(b, at + 2)) << 16;
}
// Signed because a DIB height may be negative, which marks rows stored from the top down.
qint32 S32(const QByteArray& b, int at) {
  return static_cast<qint32>(U32(b, at));
}

// A file that cannot be opened gives an empty array, which the callers' size checks then report as
// a failure.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives 1 + 8 + 11 = 20 ids; both ranges include their upper end.
std::vector<int> AllIconIds() {
  std::vector<int> ids = {1};
  for (int id = 101; id <= 108; ++id) ids.push_back(id);
  for (int id = 200; id <= 210; ++id) ids.push_back(id);
  return ids;
}

struct IconEntry {
  int width, height, colours, bits;
  QByteArray image;  // the DIB of the entry
};

// The directory of an .ico file; empty when its header is not an icon's.
std::vector<IconEntry> IconEntries(const QByteArray& ico) {
  std::vector<IconEntry> entries;
  if (ico.size() < 6 || U16(ico, 0) != 0 || U16(ico, 2) != 1) return entries;
  const int count = int(U16(ico, 4));
  // Goes on only while the whole 16-byte entry lies in the file, so the first needs 22 bytes. A
  // truncated directory yields fewer entries instead of a read past the end.
  for (int i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
    const int e = 6 + 16 * i;
    IconEntry entry;
    // The size is held in one byte, where 0 stands for 256.
    entry.width = quint8(ico[e]) ? quint8(ico[e]) : 256;
    entry.height = quint8(ico[e + 1]) ? quint8(ico[e + 1]) : 256;
    entry.colours = quint8(ico[e + 2]);
    entry.bits = int(U16(ico, e + 6));
    // The length is at offset 8 of the entry and the file position at 12. mid() cuts off at the
    // end of the file, so a truncated image shows up as too short in the size checks.
    entry.image = ico.mid(int(U32(ico, e + 12)), int(U32(ico, e + 8)));
    entries.push_back(entry);
  }
  return entries;
}

TEST(Icons, EachIsA32By32IconOfSixteenColours) {
  for (int id : AllIconIds()) {
    SCOPED_TRACE(id);
    const QString file = FmkeepResources().IconFile(id);
    ASSERT_FALSE(file.isEmpty());
    const std::vector<IconEntry> entries = IconEntries(ReadAll(file));
    ASSERT_FALSE(entries.empty());
    bool has32 = false;
    for (const IconEntry& e : entries) {
      has32 |= e.width == 32 && e.height == 32;
      EXPECT_EQ(e.colours, 16);
      EXPECT_EQ(e.bits, 4);
      // The image itself: a DIB header of twice the height (colours and mask) at 4 bits.
      ASSERT_GE(e.image.size(), 40 + 16 * 4);
      EXPECT_EQ(S32(e.image, 4), e.width);
      EXPECT_EQ(S32(e.image, 8), 2 * e.height);
      EXPECT_EQ(U16(e.image, 14), 4u);
      // Rows are padded to 4 bytes. At 32 pixels a colour row takes 16 bytes and a mask row 4, so
      // the image is 40 + 64 + 20 * 32 = 744 bytes.
      const int colour_row = (e.width * 4 + 31) / 32 * 4, mask_row = (e.width + 31) / 32 * 4;
      EXPECT_EQ(e.image.size(), 40 + 16 * 4 + (colour_row + mask_row) * e.height);
    }
    EXPECT_TRUE(has32);

    const QIcon icon = FmkeepResources().LoadIcon(id);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    QSet<QRgb> colours;
    int opaque = 0;
    // Counts fully opaque pixels only, so that the transparent background does not add a colour to
    // the sixteen.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (qAlpha(image.pixel(x, y)) == 255) {
          colours.insert(image.pixel(x, y));
          ++opaque;
        }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GT(opaque, 100) << "an icon that shows almost nothing";
  }
}

TEST(Icons, TheProgramIconAlsoHasASmallImage) {
  const std::vector<IconEntry> entries = IconEntries(ReadAll(FmkeepResources().IconFile(1)));
  bool has16 = false;
  for (const IconEntry& e : entries) has16 |= e.width == 16 && e.height == 16;
  EXPECT_TRUE(has16);
}

TEST(Icons, EveryPictureIsADifferentOne) {
  // Frames that repeat would stall the animation; a digit twice would garble the count-down.
  const std::vector<int> ids = AllIconIds();
  std::vector<QImage> images;
  for (int id : ids)
    images.push_back(FmkeepResources().LoadIcon(id).pixmap(32, 32).toImage().convertToFormat(
        QImage::Format_ARGB32));
  // Compares each pair once, 190 pairs for 20 icons. The common format set above makes the
  // comparison one of pixels.
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j)
      EXPECT_NE(images[i], images[j]) << ids[i] << " and " << ids[j];
}

TEST(Logo, IsA200By50BitmapOf8BitsWithAFullColourTable) {
  const QString file = FmkeepResources().BitmapFile("ZOVEVOR");
  ASSERT_FALSE(file.isEmpty());
  const QByteArray bmp = ReadAll(file);
  // Covers both headers, 54 bytes, so the fixed offsets read below, up to byte 49, exist.
  ASSERT_GE(bmp.size(), 14 + 40);
  EXPECT_EQ(bmp.left(2), "BM");
  EXPECT_EQ(U32(bmp, 2), quint32(bmp.size()));
  const quint32 bits_at = U32(bmp, 10);
  EXPECT_EQ(U32(bmp, 14), 40u);  // a BITMAPINFOHEADER
  EXPECT_EQ(S32(bmp, 18), 200);
  // Accepts either row order, since the sign of the height only tells which row comes first.
  EXPECT_EQ(std::abs(S32(bmp, 22)), 50);
  EXPECT_EQ(U16(bmp, 26), 1u);
  EXPECT_EQ(U16(bmp, 28), 8u);
  EXPECT_EQ(U32(bmp, 30), 0u);  // uncompressed
  const quint32 used = U32(bmp, 46);
  EXPECT_TRUE(used == 256 || used == 0) << used;  // 0 means all 256 at 8 bits
  EXPECT_EQ(bits_at, 14u + 40u + 256u * 4u);      // the colour table holds 256 entries
  // 1078 + 10000 = 11078 bytes. A row of 200 bytes is already a multiple of 4 and needs no
  // padding.
  EXPECT_EQ(quint32(bmp.size()), bits_at + 200u * 50u);

  const QImage logo = FmkeepResources().LoadBitmap("ZOVEVOR");
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(200, 50));
  EXPECT_EQ(logo.format(), QImage::Format_Indexed8);
  EXPECT_EQ(logo.colorCount(), 256);
}

}  // namespace
}  // namespace fmkeeptest
