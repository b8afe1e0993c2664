#include "ajan/baslangic.h"
#include "ajan/sistem.h"

int main(int argc, char** argv) {
  return yorvel::ajan::ajanCalistir(yorvel::ajan::KomutSatiri(argc, argv));
}
