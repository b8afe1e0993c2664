/*
 * Reads the organisation setup key either from a file or from one console line typed without echo.
 * Both readers return the text trimmed of surrounding white space.
 */
#include "ajan/kurulum_anahtari.h"

#include "ajan/guvenli_dosya.h"
#include "platform/dosya.h"
#include "temel/cikti.h"
#include "temel/metin.h"

namespace yorvel::ajan {

Beklenen<std::string> dosyadanAnahtar(const std::string& yol) {
  auto icerik = platform::DosyaOku(yol);
  if (!icerik) return icerik.hata();
  return std::string(Kirp(*icerik));
}

// Reads are appended until a newline arrives or input ends, and only the text up to the first
// newline is kept. The YankiGeri destructor restores echo on every return path.
Beklenen<std::string> stdinAnahtar() {
  // Typed on a terminal, the key is not echoed (and not left on the screen).
  struct YankiGeri {
    std::function<void()> getir;
    ~YankiGeri() { getir(); }
  } yanki{StdinYankisiz()};
  (void)AkisaYaz(Akis::Cikti, "Kurulum anahtarı (yoksa boş bırakın): ");
  std::string satir;
  char tampon[4096];
  for (;;) {
    auto n = StdinOku(tampon, sizeof tampon);
    if (!n) {
      if (satir.empty()) return n.hata();
      break;
    }
    if (*n == 0) {
      if (satir.empty()) return Hata::Yeni("EOF");
      break;
    }
    satir.append(tampon, *n);
    if (satir.find('\n') != std::string::npos) break;
  }
  if (const auto lf = satir.find('\n'); lf != std::string::npos) satir.resize(lf + 1);
  return std::string(Kirp(satir));
}

}  // namespace yorvel::ajan
