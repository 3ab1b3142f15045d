#pragma once
// Content hashes for the incremental run: XXH3 (libxxhash), 64 bits, which is plenty to
// tell a changed file or page from an unchanged one among a few hundred thousand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::uint64_t contentHash(const void* data, std::size_t size);
inline std::uint64_t contentHash(std::string_view text) { return contentHash(text.data(), text.size()); }

/// Hashes a sequence of pieces as one: the pieces and their lengths, so "ab"+"c" and
/// "a"+"bc" differ.
class HashBuilder {
public:
    HashBuilder();
    ~HashBuilder();
    HashBuilder(const HashBuilder&) = delete;
    HashBuilder& operator=(const HashBuilder&) = delete;
    void add(std::string_view piece);
    void add(std::uint64_t value);
    std::uint64_t value() const;

private:
    void* state_;
};

/// 16 lowercase hex digits, and back (false when `text` is not such).
std::string hashText(std::uint64_t hash);
bool parseHash(std::string_view text, std::uint64_t& hash);
