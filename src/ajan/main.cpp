#include "ajan/baslangic.h"
#include "ajan/sistem.h"
#include "anahtar/anahtar.h"

int main(int argc, char** argv) {
  // A short-lived copy of the agent that only reads the keyring ends here.
  if (auto kod = yorvel::anahtar::GizliOkuyucuKopyasi(argc, argv)) return *kod;
  return yorvel::ajan::ajanCalistir(yorvel::ajan::KomutSatiri(argc, argv));
}
