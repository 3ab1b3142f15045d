// What a converter costs at the very least: the input read in blocks of 256 KB (as
// quillmark reads it) and an output of a given size written in blocks of 256 KB (as
// quillmark writes it), nothing looked at. The benchmark runs it with the size of
// quillmark's output of the same input, so each mode's time and instructions can be set
// against pure I/O.
//
//     io_floor INPUT OUTPUT BYTES
//
// The output is the block just read, written as often as it takes (never copied), spread
// over the reads in proportion, so the writes interleave with the reads as a converter's
// do. Exit status 1 and a message on a failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

int fail(const char* what, const char* name) {
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
    return 1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size != 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_floor INPUT OUTPUT BYTES\n");
        return 2;
    }
    char* rest = nullptr;
    unsigned long long target = std::strtoull(argv[3], &rest, 10);
    if (rest == argv[3] || *rest != '\0') {
        std::fprintf(stderr, "io_floor: BYTES must be a number: %s\n", argv[3]);
        return 2;
    }
    int in = ::open(argv[1], O_RDONLY);
    if (in < 0) return fail("cannot open", argv[1]);
    struct stat st {};
    if (::fstat(in, &st) != 0) return fail("cannot stat", argv[1]);
    int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (out < 0) return fail("cannot create", argv[2]);
    std::unique_ptr<char[]> input(new char[kBlock]());
    const unsigned long long inputSize = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 1;
    unsigned long long readSoFar = 0, written = 0;
    std::size_t last = kBlock;  // the bytes of the last read; the zeroed block before any
    for (;;) {
        ssize_t got = ::read(in, input.get(), kBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("cannot read", argv[1]);
        if (got > 0) last = static_cast<std::size_t>(got);
        readSoFar += static_cast<unsigned long long>(got);
        // What a converter would have written by now; all of it once the input ends.
        unsigned long long due = got == 0 || readSoFar >= inputSize
                                     ? target
                                     : target / inputSize * readSoFar + target % inputSize * readSoFar / inputSize;
        while (written < due) {
            std::size_t n = static_cast<std::size_t>(due - written < last ? due - written : last);
            if (!writeAll(out, input.get(), n)) return fail("cannot write", argv[2]);
            written += n;
        }
        if (got == 0) break;
    }
    if (::close(out) != 0) return fail("cannot close", argv[2]);
    ::close(in);
    return 0;
}
