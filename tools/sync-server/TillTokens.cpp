/*
 * Makes and fingerprints the tills' tokens. The random text goes to the till, its SHA-256 is what
 * gets stored, and the public id is cut from that hash, so the id can be recomputed from the token
 * alone.
 */
#include "TillTokens.h"

#include "SyncStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

namespace tilva::syncserver {

std::string newTillToken()
{
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw StoreError("Générateur aléatoire indisponible");
    }
    static constexpr char kAlphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned int buffer = 0;
    int bits = 0;
    for (const auto byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        // Holds 8 or more bits only briefly: 32 bytes give 42 full groups of six, with 4 bits left
        // over.
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3f];
        }
    }
    if (bits > 0) {
        // The last 4 bits are shifted left by 2 to fill the 43rd character.
        out += kAlphabet[(buffer << (6 - bits)) & 0x3f];
    }
    return out;
}

std::string tokenSha256(std::string_view token)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw StoreError("SHA-256 indisponible");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0f];
    }
    return out;
}

std::string tokenIdOf(std::string_view sha256)
{
    return "tok_" + std::string(sha256.substr(0, 12));
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // Sizes must match first, as CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tilva::syncserver
