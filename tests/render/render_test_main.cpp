// The render tests need a Qt application (with a display) for OpenGL contexts and widgets; listing
// the tests needs neither.
#include <QApplication>

#include <gtest/gtest.h>


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
