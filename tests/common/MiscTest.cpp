/*
 * Checks three small helpers: the shape and freshness of generated ids, UTF-8 validation with
 * ASCII-only case changes, and the logger's level filter and line format. The logger test works on
 * the shared instance, so it has to put the level back and detach its sink.
 */
#include "common/Logger.h"
#include "common/Utf8.h"
#include "common/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

using namespace tilva::common;

namespace {

TEST(Uuid, IsVersionFourLowerCaseAndFresh)
{
    // The fixed 4 is the version digit, and [89ab] holds the variant bits of a random UUID.
    const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = uuidV4();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Utf8, ValidatesAndReplaces)
{
    EXPECT_TRUE(isValidUtf8("Reçu à 12\u202F500"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // a lone surrogate
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));     // an overlong form
    // E9 opens a three-byte sequence that never continues, so that single byte becomes U+FFFD.
    EXPECT_EQ(sanitizeUtf8("caf\xE9"), "caf\uFFFD");
    EXPECT_EQ(asciiLower("ÉCOLE Admin"), "École admin");
    EXPECT_EQ(asciiUpper("sale_ab-Ç"), "SALE_AB-Ç");
}

TEST(Logger, WritesPrefixesAtOrAboveTheLevel)
{
    std::vector<std::string> lines;
    Logger &log = logger();
    const LogLevel before = log.level();
    log.setSink([&](LogLevel, const std::string &line) { lines.push_back(line); });
    log.setLevel(LogLevel::Warn);
    log.debug("invisible");
    log.info("Tables SQLite créées avec succès");
    log.warn("attention", "détail");
    log.error("Erreur récupération produits", std::runtime_error("disk I/O error"));
    log.setLevel(LogLevel::Debug);
    log.debug("visible");
    // The sink captures the local vector by reference and must be detached before the vector goes
    // out of scope.
    log.setSink({});
    log.setLevel(before);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"[WARN] attention détail",
                                        "[ERROR] Erreur récupération produits disk I/O error",
                                        "[DEBUG] visible"}));
}

} // namespace
