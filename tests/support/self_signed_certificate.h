#pragma once

// A certificate and key made for one test run, for a local HTTPS server.

#include <string>
#include <string_view>

namespace kt::test {

struct SelfSignedCertificate {
    std::string certificate_pem;
    std::string private_key_pem;

    // An EC P-256 key and a self-signed certificate for `common_name`,
    // valid a day, naming localhost and 127.0.0.1 as alternative names.
    static SelfSignedCertificate generate(std::string_view common_name = "localhost");
};

}  // namespace kt::test
