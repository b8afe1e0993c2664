// The far end of the transport tests as a program of its own, for the Windows transport under
// Wine: prints one line with its addresses and serves until its standard input closes.
#include <iostream>
#include <string>

#include "karsi_uc.h"

int main() {
  try {
    yorvel::baglanti::test::KarsiUc karsi;
    std::cout << "hazir karsi=" << karsi.Adres() << " sessiz=wss://localhost:" << karsi.SessizPort()
              << "/ vekil=127.0.0.1:" << karsi.VekilPort() << " ca=" << karsi.CaDosyasi() << std::endl;
    std::string satir;
    while (std::getline(std::cin, satir)) {
    }
  } catch (const std::exception& e) {
    std::cerr << "karsi_uc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
