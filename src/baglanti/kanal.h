// One connection to the relay as messages: each message out is encoded and written as one text
// frame, one writer at a time; each message in is one text frame, decoded and validated.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "baglanti/tasima.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::baglanti {

class Kanal {
 public:
  explicit Kanal(BaglantiPtr baglanti) : baglanti_(std::move(baglanti)) {}

  // Encodes `m` and writes it (Yaz) or writes an encoded message (YazPaket), within 30 s counted
  // from before the wait for another writer. Any thread.
  Hata Yaz(const BaglamPtr& baglam, const protokol::Mesaj& m);
  Hata YazPaket(const BaglamPtr& baglam, std::string_view paket);
  // The next message; a frame that is not text, or does not decode or validate, is an error. One
  // reader at a time.
  Beklenen<protokol::MesajPtr> Oku(const BaglamPtr& baglam);
  void Kapat() { baglanti_->Kapat(); }

 private:
  BaglantiPtr baglanti_;
  std::mutex yazKilit_;  // held only around one frame's write
};

using KanalPtr = std::shared_ptr<Kanal>;

}  // namespace yorvel::baglanti
