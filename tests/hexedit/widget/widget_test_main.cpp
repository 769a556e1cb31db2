/*
 * Picks the Qt platform before the QApplication is built, then runs every Google Test case inside
 * it.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/hexedit/widget/widget_test_support.h"

int main(int argc, char** argv) {
  tq::testing::ChooseQtPlatform();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
