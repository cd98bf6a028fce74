/*
 * Hashes passwords with bcrypt and checks them against stored hashes. Both functions refuse
 * passwords that hashable() rejects, then run crypt_r inside a CryptArea. hashPassword() passes a
 * freshly generated setting, while verifyPassword() passes the stored hash itself, because its
 * first 29 characters hold the variant, cost and salt needed to compute the same hash again.
 * isBcryptHash() checks new results as well as stored values. Failures throw when hashing and
 * answer false when verifying.
 */
#include "storage/PasswordHasher.h"

#include "domain/DomainError.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tilva::storage {

namespace {

constexpr const char *kPrefix = "$2b$";
constexpr unsigned long kCost = 10;
// 4 for the prefix, 3 for the cost and its "$", 22 for the salt and 31 for the hash.
constexpr std::size_t kHashLength = 60;

bool isBase64Char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
           || c == '/';
}

// "$2a$", "$2b$" or "$2y$", a two-digit cost from 04 to 31, "$", then 53 characters of bcrypt's
// base-64 alphabet (the salt and the hash).
bool isBcryptHash(std::string_view text)
{
    // The length is tested first, so the fixed positions read afterwards exist.
    if (text.size() != kHashLength || text[0] != '$' || text[1] != '2'
        || (text[2] != 'a' && text[2] != 'b' && text[2] != 'y') || text[3] != '$'
        || text[6] != '$') {
        return false;
    }
    if (text[4] < '0' || text[4] > '9' || text[5] < '0' || text[5] > '9') {
        return false;
    }
    const int cost = (text[4] - '0') * 10 + (text[5] - '0');
    if (cost < 4 || cost > 31) {
        return false;
    }
    for (std::size_t i = 7; i < text.size(); ++i) {
        if (!isBase64Char(text[i])) {
            return false;
        }
    }
    return true;
}

bool hashable(std::string_view password)
{
    // Strictly less, to leave room for the final NUL in Area::phrase. A NUL inside is refused
    // because crypt_r would stop there and ignore the rest.
    return password.size() < CRYPT_MAX_PASSPHRASE_SIZE
           && password.find('\0') == std::string_view::npos;
}

// crypt_r's working area and a copy of the password as a C string, one per call so that
// calls from several threads never share them; both are wiped before they are freed.
class CryptArea
{
public:
    // The password must have passed hashable(), as the copy does not check its length. make_unique
    // zeroes the area, as crypt_r expects before its first use.
    explicit CryptArea(std::string_view password)
        : area_(std::make_unique<Area>())
    {
        std::memcpy(area_->phrase, password.data(), password.size());
        area_->phrase[password.size()] = '\0';
    }
    // A plain memset before freeing could be optimised away; explicit_bzero is not.
    ~CryptArea() { explicit_bzero(area_.get(), sizeof(Area)); }
    CryptArea(const CryptArea &) = delete;
    CryptArea &operator=(const CryptArea &) = delete;

    // The result points into this area, so it must be used or copied before the object goes.
    const char *run(const char *setting) { return crypt_r(area_->phrase, setting, &area_->data); }

private:
    struct Area
    {
        crypt_data data;
        char phrase[CRYPT_MAX_PASSPHRASE_SIZE];
    };
    std::unique_ptr<Area> area_;
};

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Differing bits accumulate with no early exit; one unequal character leaves the total
        // non-zero.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

std::string hashPassword(std::string_view password)
{
    if (!hashable(password)) {
        throw domain::ValidationError(password.find('\0') != std::string_view::npos
                                          ? "Le mot de passe contient un caractère invalide"
                                          : "Le mot de passe est trop long");
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: libxcrypt draws them from the operating system.
    if (!crypt_gensalt_rn(kPrefix, kCost, nullptr, 0, setting, sizeof setting)) {
        throw std::runtime_error("Échec de la génération du sel du mot de passe");
    }
    CryptArea area(password);
    const char *hashed = area.run(setting);
    // libxcrypt may report failure by a short text starting with "*" instead of null; the format
    // check catches it.
    if (!hashed || !isBcryptHash(hashed)) {
        throw std::runtime_error("Échec du hachage du mot de passe");
    }
    return hashed;
}

bool verifyPassword(std::string_view password, std::string_view storedHash) noexcept
{
    if (!isBcryptHash(storedHash) || !hashable(password)) {
        return false;
    }
    try {
        // crypt_r needs a NUL-terminated setting, which a string_view does not promise.
        const std::string setting(storedHash);
        CryptArea area(password);
        const char *hashed = area.run(setting.c_str());
        return hashed && equalInConstantTime(hashed, storedHash);
    } catch (...) {
        // Allocations above may throw, and the function is noexcept.
        return false;
    }
}

} // namespace tilva::storage
