// The render tests need a Qt application (with a display) for OpenGL contexts and widgets; listing
// the tests needs neither.
#include <QApplication>

#include <dlfcn.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Mesa unloads its software driver before the leak checker runs at exit, which leaves the
  // driver's own caches unnamed. Kept loaded, they are named and lsan.supp can leave them alone.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
