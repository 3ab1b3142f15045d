/*
 * Wraps XXH3 for one block of bytes and, through a state that lives from constructor to
 * destructor, for a sequence of pieces, and turns a 64-bit hash into fixed-width text and back.
 */
#include "tree/content_hash.h"

#include <xxhash.h>

std::uint64_t contentHash(const void* data, std::size_t size) { return XXH3_64bits(data, size); }

HashBuilder::HashBuilder() : state_(XXH3_createState()) { XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_)); }
HashBuilder::~HashBuilder() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void HashBuilder::add(std::string_view piece) {
    add(static_cast<std::uint64_t>(piece.size()));
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), piece.data(), piece.size());
}

void HashBuilder::add(std::uint64_t value) {
    unsigned char bytes[8];
    // Lowest byte first whatever the machine's own order, so 1 is hashed as 01 followed by seven
    // zero bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes, sizeof bytes);
}

// The digest leaves the state as it is, so more pieces may follow.
std::uint64_t HashBuilder::value() const { return XXH3_64bits_digest(static_cast<XXH3_state_t*>(state_)); }

std::string hashText(std::uint64_t hash) {
    static const char hex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = hex[hash & 15];
    return text;
}

bool parseHash(std::string_view text, std::uint64_t& hash) {
    if (text.size() != 16) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    // Set only once all 16 digits are accepted.
    hash = value;
    return true;
}
