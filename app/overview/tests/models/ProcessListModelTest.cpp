#include <gtest/gtest.h>
TEST(ProcessListModelTest, Pending) { GTEST_SKIP(); }
