// One whole incoming message from a receive call that gives it in pieces (the pieces of a
// fragmented message, or parts of one frame cut by the size of the buffer), under the read limit.
// The platform's receive call fills the buffer; joining the pieces and the limit live here.
#pragma once

#include <cstddef>
#include <functional>

#include "baglanti/tasima.h"
#include "temel/beklenen.h"

namespace yorvel::baglanti {

// What one receive call wrote into the buffer it was given.
struct Parca {
  CerceveTipi tip = CerceveTipi::Metin;
  std::size_t uzunluk = 0;  // bytes written, at most the buffer's size
  bool son = false;          // the message ends with this piece
};

// Receives the next piece into [hedef, hedef + kapasite); kapasite is never zero. A close frame,
// the end of the stream and every failure are errors.
using ParcaAl = std::function<Beklenen<Parca>(char* hedef, std::size_t kapasite)>;

// Calls `al` until a message ends. A message of exactly `sinir` bytes is accepted; one byte more
// is "mesaj sınırı aşıldı" (never a truncation). A message whose pieces change type is an error.
// The buffer grows with the message, so a small message costs little memory.
Beklenen<Cerceve> MesajTopla(std::size_t sinir, const ParcaAl& al);

}  // namespace yorvel::baglanti
