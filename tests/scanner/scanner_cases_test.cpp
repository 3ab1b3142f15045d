#include <gtest/gtest.h>

#include "support/test_io.h"

TEST(ScannerSmoke, WorkedLine) {
    ScanResult r = scanText("int x = 10; // note <b>\n");
    EXPECT_EQ(r.status, ScanStatus::done);
    EXPECT_EQ(r.html, "<font color=#009900>int</font> x = <font color=#CC33CC>10</font>; <font color=#9A1900>// note &lt;b&gt;\n</font>");
}
