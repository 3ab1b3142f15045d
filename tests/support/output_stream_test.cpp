#include "support/output_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

TEST(OutputStream, KeepsBytesAndOrderAcrossBufferSizes) {
    std::string sink;
    OutputStream out(&sink);
    std::string big(200000, 'x');
    out.write("a", 1);
    out.write(big.data(), big.size());  // larger than the buffer
    out.put('b');
    out.lineEnd();
    out.flush();
    EXPECT_EQ(sink, "a" + big + "b\n");
}

TEST(OutputStream, LineEndsFlushOnlyWhenWatched) {
    std::string sink;
    OutputStream out(&sink);
    out.write("x", 1);
    out.lineEnd();
    EXPECT_EQ(sink, "");
    out.flushLines = true;
    out.lineEnd();
    EXPECT_EQ(sink, "x\n\n");
}

TEST(OutputStream, RemembersTheFirstFailure) {
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputStream out(fd);
    out.write("abc", 3);
    out.flush();
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.error(), ENOSPC);
    ::close(fd);
    out.write("more", 4);
    out.flush();  // a later EBADF must not replace the reason
    EXPECT_EQ(out.error(), ENOSPC);
}

}  // namespace
