#include "documents/DataUrl.h"
#include "DocumentReaders.h"
#include "documents/DocumentError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tilva::documents {
namespace {

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DataUrlTest, Base64DecodesTheStandardAlphabet)
{
    const struct
    {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        // The test vectors of RFC 4648.
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        // Padding left out, white space and line breaks between the digits.
        {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9v\r\nYmFy\n", "foobar"},
        {" Zm 9v ", "foo"},
        // The last two digits and bytes of every value.
        {"+/+/", "\xFB\xFF\xBF"},
        {"AP8A", std::string("\x00\xFF\x00", 3)},
        // Damaged: a digit of another alphabet, padding inside, too much padding, a lone
        // digit, padding that does not complete the group.
        {"Zm9v-_", std::nullopt},
        {"Zm9v*YmFy", std::nullopt},
        {"Zg==Zm9v", std::nullopt},
        {"Zg===", std::nullopt},
        {"====", std::nullopt},
        {"Zm9vY", std::nullopt},
        {"Zm9=v", std::nullopt},
        {"Zm9vYmE==", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBase64(c.text), c.bytes);
    }
}

TEST(DataUrlTest, ReadsWhatCoreutilsEncodes)
{
    // The logo file as a picture chooser keeps it, encoded by coreutils in one line and in
    // wrapped lines.
    const std::string path = std::string(TILVA_TEST_DATA_DIR) + "/logo.png";
    const std::string bytes = fileBytes(path);
    ASSERT_FALSE(bytes.empty());
    for (const char *wrap : {"-w0", "-w76"}) {
        SCOPED_TRACE(wrap);
        const auto encoded
            = test::runCommand(std::string("base64 ") + wrap + " " + test::shellQuote(path));
        ASSERT_EQ(encoded.exitCode, 0) << encoded.output;
        EXPECT_EQ(decodeBase64(encoded.output), bytes);
        EXPECT_EQ(dataUrlBytes("data:image/png;base64," + encoded.output), bytes);
    }
}

TEST(DataUrlTest, AnythingButBase64ContentIsRefusedWithItsReason)
{
    const struct
    {
        std::string url;
        std::string reason;
    } cases[] = {
        {"https://example.com/logo.png", "ce n'est pas une adresse data:"},
        {"/home/awa/logo.png", "ce n'est pas une adresse data:"},
        {"data:image/svg+xml,%3Csvg%3E", "adresse data: sans contenu base64"},
        {"data:image/png;base64", "adresse data: sans contenu base64"},
        {"data:image/png;base64,iVBOR*w0KGgo", "contenu base64 endommagé"},
        {"data:image/png;base64,", "image vide"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        try {
            dataUrlBytes(c.url);
            ADD_FAILURE() << "accepted";
        } catch (const DocumentError &error) {
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
    }
    EXPECT_EQ(dataUrlBytes("data:application/octet-stream;base64,Zm9v"), "foo");
}

} // namespace
} // namespace tilva::documents
