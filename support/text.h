#pragma once
// A piece of text handed between the scanner, its sink and the emitters.
// Carrying the length lets the scanner pass views into its input window instead of
// copying every match into a zero-terminated buffer. A null `data` is "no text".
#include <cstddef>
#include <cstring>

struct Text {
    const char* data = nullptr;
    std::size_t size = 0;

    constexpr Text() = default;
    constexpr Text(const char* d, std::size_t n) : data(d), size(n) {}
    Text(const char* z) : data(z), size(z ? std::strlen(z) : 0) {}  // NOLINT: literals convert implicitly

    bool none() const { return data == nullptr; }
};
