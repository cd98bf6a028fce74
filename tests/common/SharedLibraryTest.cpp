/*
 * Exercises run-time loading against a real library: a successful open, a symbol found, a symbol
 * not found, and a library that does not exist.
 */
#include "common/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace tilva::common {
namespace {

// zlib is on every machine the application runs on, under its run-time name.
TEST(SharedLibraryTest, OpensALibraryAndResolvesItsFunctions)
{
    std::string reason;
    void *zlib = openSharedLibrary("libz.so.1", reason);
    ASSERT_NE(zlib, nullptr) << reason;
    const char *(*version)() = nullptr;
    // Has to be an ASSERT, since the next line calls through the pointer.
    ASSERT_TRUE(resolveSymbol(zlib, "zlibVersion", version));
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");

    void (*missing)() = nullptr;
    EXPECT_FALSE(resolveSymbol(zlib, "tilva_no_such_function", missing));
    EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibraryTest, MissingLibraryGivesTheLoadersReason)
{
    std::string reason;
    EXPECT_EQ(openSharedLibrary("libtilva-absente.so.9", reason), nullptr);
    // The reason must name the library that was asked for.
    EXPECT_NE(reason.find("libtilva-absente.so.9"), std::string::npos) << reason;
}

} // namespace
} // namespace tilva::common
