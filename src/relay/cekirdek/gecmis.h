// The history of sessions: what the operator asked of a device, what its user decided, the
// commands sent and the results that came back, and how the session ended. The core tells it each
// step as it happens; relay/depo keeps it. A step the history fails to keep is logged by the core
// and changes nothing on the road between the operator and the agent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "protokol/mesaj.h"
#include "temel/hata.h"

namespace yorvel::relay {

struct GecmisIstek {
  std::string oturum, kod, pubkey;
  std::string operatorAdi;
  std::string metin;
  std::vector<std::string> komutlar;
  std::int64_t sureSn = 0;
  std::chrono::system_clock::time_point zaman;
};

// Each call is one short transaction. The core calls it from its writer thread (arka_yazici.h),
// after its own lock is released, in the order the steps happened, never from two threads at once.
class OturumGecmisi {
 public:
  virtual ~OturumGecmisi() = default;
  virtual Hata IstekYaz(const GecmisIstek& istek) = 0;
  virtual Hata KararYaz(const std::string& oturum, bool onay, const std::string& neden,
                        std::chrono::system_clock::time_point zaman) = 0;
  virtual Hata KomutYaz(const protokol::Komut& komut, std::chrono::system_clock::time_point zaman) = 0;
  // The record as it came; a screenshot's bytes are kept apart from the record.
  virtual Hata SonucYaz(const protokol::Sonuc& sonuc, std::chrono::system_clock::time_point zaman) = 0;
  // A session that already ended keeps its first end.
  virtual Hata BitisYaz(const std::string& oturum, const std::string& neden,
                        std::chrono::system_clock::time_point zaman) = 0;
};

}  // namespace yorvel::relay
