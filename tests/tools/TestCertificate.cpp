/*
 * Runs the openssl program once to write a self-signed certificate and its unencrypted key as two
 * PEM files, and turns a failing exit into an exception.
 */
#include "TestCertificate.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tilva::testing {

TestCertificate makeTestCertificate(const std::filesystem::path &dir, const char *name, bool rsa)
{
    // With the name "server" the pair is server-cert.pem and server-key.pem, so two certificates
    // in one directory need different names.
    TestCertificate out{dir / (std::string(name) + "-cert.pem"),
                        dir / (std::string(name) + "-key.pem")};
    // An EC key by default: made in milliseconds, where RSA takes a noticeable while.
    const std::string command
        = std::string("openssl req -x509 -newkey ")
          + (rsa ? "rsa:2048" : "ec -pkeyopt ec_paramgen_curve:prime256v1")
          + " -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '"
          + out.key.string() + "' -out '" + out.cert.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make a test certificate");
    }
    return out;
}

} // namespace tilva::testing
