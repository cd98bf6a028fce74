/*
 * Tests hashPassword and verifyPassword with a fixed hash, malformed stored values, new hashes,
 * refused passwords and parallel calls. The two report trouble differently: hashing throws a
 * ValidationError for a password it cannot take, while verifying answers false. kVector is the
 * hash of "Caisse#2025" and serves as the reference in several tests.
 */
#include "storage/PasswordHasher.h"

#include "domain/DomainError.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace tilva::storage {

namespace {

// A hash made by another bcrypt implementation.
constexpr const char *kVector = "$2b$10$dNmgPJYUnclBBvujZAHXROEMab8l1xZCdfxJ2u4caXc2LhCsjU3pa";

TEST(PasswordHasherTest, MatchesAHashFromAnotherImplementationInBothPrefixes)
{
    std::string twin = kVector;
    // Only the four-character prefix changes; cost, salt and digest stay the same.
    twin.replace(0, 4, "$2a$");
    for (const std::string &hash : {std::string(kVector), twin}) {
        SCOPED_TRACE(hash);
        EXPECT_TRUE(verifyPassword("Caisse#2025", hash));
        EXPECT_FALSE(verifyPassword("caisse#2025", hash));
        EXPECT_FALSE(verifyPassword("Caisse#2025 ", hash));
        EXPECT_FALSE(verifyPassword("", hash));
    }
}

TEST(PasswordHasherTest, AStoredValueThatIsNotABcryptHashNeverMatches)
{
    const std::string valid = kVector;
    // Most entries are one step from a valid hash: 59 or 61 characters instead of 60, another
    // prefix, a cost of 03 where bcrypt starts at 04, a cost that is not a number, a character
    // outside the alphabet, a NUL in the salt. The "$1$" entry is 12 + 48 = 60 characters, so
    // length alone cannot reject it.
    const std::string notHashes[] = {
        "",
        "Caisse#2025",
        valid.substr(0, 59),
        valid + "a",
        "$2x$" + valid.substr(4),
        "$2b$03$" + valid.substr(7),
        "$2b$1a$" + valid.substr(7),
        "$2b$10$" + valid.substr(7, 52) + "!",
        "$1$abcdefgh$" + std::string(48, 'a'),
        std::string("$2b$10$") + '\0' + valid.substr(8),
    };
    for (const std::string &stored : notHashes) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(verifyPassword("Caisse#2025", stored));
        // Offering the stored text as its own password would expose a fallback to plain
        // comparison.
        EXPECT_FALSE(verifyPassword(stored, stored));
    }
}

TEST(PasswordHasherTest, HashesAreBcryptCostTenWithAFreshSaltEachTime)
{
    const std::string first = hashPassword("Caisse#2025");
    const std::string second = hashPassword("Caisse#2025");
    for (const std::string &hash : {first, second}) {
        EXPECT_EQ(hash.size(), 60u);
        EXPECT_EQ(hash.substr(0, 7), "$2b$10$");
        EXPECT_TRUE(verifyPassword("Caisse#2025", hash));
        EXPECT_FALSE(verifyPassword("Caisse#2024", hash));
    }
    // After the seven-character prefix come the 22 characters of the salt.
    EXPECT_NE(first.substr(7, 22), second.substr(7, 22));
    // Accented passwords are bytes like any other.
    EXPECT_TRUE(verifyPassword("café-crème", hashPassword("café-crème")));
}

TEST(PasswordHasherTest, PasswordsThatCannotBeHashedAreRefusedClearly)
{
    EXPECT_THROW(hashPassword(std::string(600, 'a')), domain::ValidationError);
    // The explicit length keeps the NUL inside the string; the literal alone would stop at "ab".
    EXPECT_THROW(hashPassword(std::string("ab\0cd", 5)), domain::ValidationError);
    EXPECT_FALSE(verifyPassword(std::string(600, 'a'), kVector));
}

TEST(PasswordHasherTest, CallsFromSeveralThreadsDoNotInterfere)
{
    std::vector<std::future<bool>> results;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run.
        results.push_back(std::async(std::launch::async, [i] {
            const std::string password = "mdp-" + std::to_string(i);
            const std::string hash = hashPassword(password);
            // Hashing and verifying overlap between threads, so a shared result buffer would show
            // up as a wrong answer.
            return verifyPassword(password, hash) && !verifyPassword("mdp-x", hash)
                   && verifyPassword("Caisse#2025", kVector);
        }));
    }
    for (auto &result : results) {
        EXPECT_TRUE(result.get());
    }
}

} // namespace

} // namespace tilva::storage
