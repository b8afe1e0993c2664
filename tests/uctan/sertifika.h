// Certificates made for one test run: a certificate authority and a server certificate for the
// address 127.0.0.1 and the name localhost that it issued.
#pragma once

#include <string>

namespace yorvel::uctan {

struct TestSertifikalari {
  std::string caPem;
  std::string sunucuPem;
  std::string sunucuAnahtarPem;
};

// Throws std::runtime_error when OpenSSL fails.
TestSertifikalari SertifikaUret();

}  // namespace yorvel::uctan
