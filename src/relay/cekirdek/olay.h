// The operator's event stream: every request, decision, command, result and session end, numbered
// in order. Readers ask for the events after the last number they saw and may wait for new ones;
// they are told how many of those the buffer no longer holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace yorvel::relay {

struct OlayKaydi {
  std::string tur;     // "istek", "karar", "komut", "sonuc", "kapat", "oturum_bitti", "cihaz_baglandi", ...
  std::string kod;     // the device's access code
  std::string oturum;  // session identifier, if any
  std::string neden;   // why a session ended, if it did
  std::string mesaj;   // the protocol message as encoded JSON, if any
  std::string operatorAdi;  // the operator whose session it concerns, if any
};

struct Olay {
  std::uint64_t no = 0;
  std::string json;  // one JSON object: no, zaman, tur, kod, oturum, operator, neden, mesaj
  // Kept apart as well, for filtering per reader.
  std::string oturum;
  std::string operatorAdi;
};

class OlayGunlugu {
 public:
  // Keeps at most `enCokOlay` events and about `enCokBayt` bytes of them (the newest always).
  explicit OlayGunlugu(std::size_t enCokOlay = 1024, std::size_t enCokBayt = 64u << 20);

  void Ekle(const OlayKaydi& kayit, std::chrono::system_clock::time_point zaman);
  struct Okunan {
    std::vector<Olay> olaylar;
    std::uint64_t kayip = 0;  // events numbered above `sonra` that are no longer kept
  };
  // The kept events numbered above `sonra`; waits up to `sure` for one when there is none yet.
  Okunan Oku(std::uint64_t sonra, std::chrono::milliseconds sure);
  std::uint64_t SonNo() const;
  // Wakes every waiting reader for good (at shutdown).
  void Durdur();

 private:
  mutable std::mutex kilit_;
  std::condition_variable kosul_;
  std::deque<Olay> olaylar_;
  std::size_t bayt_ = 0;
  std::uint64_t sonNo_ = 0;
  bool durdu_ = false;
  std::size_t enCokOlay_, enCokBayt_;
};

// "2026-12-16T12:38:23Z": RFC 3339 in UTC, whole seconds.
std::string ZamanMetni(std::chrono::system_clock::time_point an);

}  // namespace yorvel::relay
