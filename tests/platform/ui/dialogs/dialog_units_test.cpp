// Dialog units to pixels, and the dialog font the old face maps to.
#include "platform/ui/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>

namespace ui = platform::ui;

namespace {

// One expected result: the same number of dialog units taken across and down. Both go through the
// same base units but different divisors, 4 for x and 8 for y, so x and y are listed apart.
struct Conversion {
  int dlu;
  ui::BaseUnits units;
  int x;
  int y;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Conversion. Without it a failing case is printed as raw bytes.
void PrintTo(const Conversion& c, std::ostream* os) {
  *os << c.dlu << " DLU at base units " << c.units.x << "x" << c.units.y << " -> " << c.x
      << " px across, " << c.y << " px down";
}

class DluConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(DluConversionTest, RoundsHalvesAwayFromZero) {
  const Conversion& c = GetParam();
  EXPECT_EQ(ui::DluToPixelsX(c.dlu, c.units), c.x);
  EXPECT_EQ(ui::DluToPixelsY(c.dlu, c.units), c.y);
}

// Across is dlu * x / 4 and down is dlu * y / 8. For 254 at 6x13 that is 1524 / 4 = 381 and 3302 /
// 8 = 412.75, rounded to 413. The negative rows catch a conversion that adds a half and truncates,
// which would turn -1.5 into -1.
INSTANTIATE_TEST_SUITE_P(Cases, DluConversionTest,
                         ::testing::Values(Conversion{0, {6, 13}, 0, 0},
                                           Conversion{4, {6, 13}, 6, 7},        // 6.5 -> 7
                                           Conversion{254, {6, 13}, 381, 413},  // 412.75
                                           Conversion{1, {6, 12}, 2, 2},        // 1.5 -> 2
                                           Conversion{-16, {6, 13}, -24, -26},
                                           Conversion{-1, {6, 12}, -2, -2},  // -1.5 -> -2
                                           Conversion{9, {7, 14}, 16, 16}),  // 15.75, 15.75
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                           const Conversion& c = info.param;
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the sign is spelled out: -16 at 6x13 becomes
                           // minus_16_at_6x13.
                           return (c.dlu < 0 ? "minus_" : "") + std::to_string(std::abs(c.dlu)) +
                                  "_at_" + std::to_string(c.units.x) + "x" +
                                  std::to_string(c.units.y);
                         });

TEST(DluRectTest, ConvertsEveryEdge) {
  // Position and size are each converted on their own: 39 * 13 / 8 = 63.375 gives 63, and 132 * 13
  // / 8 = 214.5 gives 215.
  EXPECT_EQ(ui::DluToPixels(QRect(44, 39, 254, 132), {6, 13}), QRect(66, 63, 381, 215));
}

TEST(DialogFontTest, OldSansFaceMapsToAnInstalledSansFont) {
  const QFont font = ui::DialogFont(8, "MS Sans Serif");
  // QFont repeats the face that was asked for, while QFontInfo tells which one the system really
  // uses. The check therefore needs Liberation Sans to be installed.
  const QFontInfo info(font);
  EXPECT_EQ(info.family(), "Liberation Sans");
  EXPECT_EQ(info.pointSize(), 8);
  // Base units close to the old 8-point face, so that layouts keep their proportions.
  const ui::BaseUnits u = ui::DialogBaseUnits(font);
  EXPECT_EQ(u.x, 6);
  EXPECT_GE(u.y, 12);
  EXPECT_LE(u.y, 13);
  EXPECT_EQ(u.y, QFontMetrics(font).height());
}

TEST(DialogFontTest, NoFontMeansTheBoldSystemFont) {
  const QFont font = ui::DialogFont(0, QString());
  EXPECT_TRUE(font.bold());
  // An average character of the bold font must be strictly wider than one of the 8-point face, so
  // a dialog without a font gets larger pixels from the same units.
  EXPECT_GT(ui::DialogBaseUnits(font).x, ui::DialogBaseUnits(ui::DialogFont(8, "Helv")).x);
}

}  // namespace
