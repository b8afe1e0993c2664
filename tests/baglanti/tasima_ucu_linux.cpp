// Linux: the in-memory transport and the platform's own, against a far end in this process.
#include "karsi_uc.h"
#include "tasima_ucu.h"

namespace yorvel::baglanti::test {

std::vector<TasimaUcu> TasimaUclari() {
  static KarsiUc karsi;
  // The platform's transport trusts the far end's certificate authority for this test run.
  OrtamAyarla("SSL_CERT_FILE", karsi.CaDosyasi());
  std::vector<TasimaUcu> uclar;
  uclar.push_back({"bellek", KomutluBellekTasima(), "wss://bellek/", "", "", "", false});
  uclar.push_back({"yerel", YerelTasima(), karsi.Adres(), "wss://localhost:" + std::to_string(karsi.SessizPort()) + "/",
                   "127.0.0.1:" + std::to_string(karsi.VekilPort()), "", true});
  return uclar;
}

}  // namespace yorvel::baglanti::test
