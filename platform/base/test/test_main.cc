/*
 * Prepares the process before GoogleMock starts, then returns the tests' result.
 */
#include "base/test/test_process_setup.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

int main(int argc, char** argv) {
  base::test::SetUpTestProcess();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
