#pragma once

#include <filesystem>

namespace tilva::testing {

struct TestCertificate
{
    std::filesystem::path cert; // PEM, self-signed: it is its own authority
    std::filesystem::path key;
};

// A fresh certificate for 127.0.0.1 and localhost, made with the openssl program into `dir`.
// Throws when it cannot be made.
// With `rsa`, the key is RSA instead of EC (for the suites that only an RSA key offers).
TestCertificate makeTestCertificate(const std::filesystem::path &dir, const char *name = "server",
                                    bool rsa = false);

} // namespace tilva::testing
