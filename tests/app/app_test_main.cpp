// The GUI tests' entry: one application object for all tests; listing the tests needs none.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  QApplication::setApplicationName(tq::app::kApplicationTitle);
  return RUN_ALL_TESTS();
}
