// A stand-in for a running agent in the single-instance tests: takes the lock, reports each
// wake-up on standard output, and releases the lock when its standard input ends.
//   kilit: "kilitli" and then "uyandi" per wake-up, "birakti" at the end; "baska" when another
//          instance holds the lock (then it wakes that one: "uyandirdi" or "uyandirilamadi: <error>").
#include <unistd.h>

#include <string>

#include "ajan/tek_ornek.h"
#include "temel/cikti.h"

using namespace yorvel;

int main() {
  ajan::TekOrnekKilidi k = ajan::tekOrnekKilitle();
  if (k.hata) {
    (void)AkisaYaz(Akis::Cikti, "hata: " + k.hata.Metin() + "\n");
    return 1;
  }
  if (k.baskaOrnekVar) {
    const Hata h = ajan::tekOrnekUyandir();
    (void)AkisaYaz(Akis::Cikti, h ? "baska\nuyandirilamadi: " + h.Metin() + "\n" : "baska\nuyandirdi\n");
    return 0;
  }
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  ajan::tekOrnekDinle(baglam, [] { (void)AkisaYaz(Akis::Cikti, "uyandi\n"); });
  (void)AkisaYaz(Akis::Cikti, "kilitli\n");
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  iptal();
  k.birak();
  (void)AkisaYaz(Akis::Cikti, "birakti\n");
  return 0;
}
