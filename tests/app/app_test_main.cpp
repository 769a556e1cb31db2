// The GUI tests' entry: one application object for all tests; listing the tests needs none.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Mesa unloads its software driver before the leak checker runs at exit, which leaves the
  // driver's own caches unnamed. Kept loaded, they are named and lsan.supp leaves them alone.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  QApplication application(argc, argv);
  QApplication::setApplicationName(tq::app::kApplicationTitle);
  return RUN_ALL_TESTS();
}
