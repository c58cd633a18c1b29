// The services need a QApplication; each test case runs in its own process (zel_test).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs without the test environment. Choosing offscreen here (not through
  // the unattended fallback) keeps the boxes real, as the tests need them.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
