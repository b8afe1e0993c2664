// The console's cookie sessions, kept in memory: a session lasts at most 8 hours from login and ends
// after 30 minutes without a call. Each remembers a stamp of the password it was opened with
// (ParolaDamgasi), which the caller compares with the stored password's on every call, so a password
// changed by another process (the host's command line) ends the sessions too. Each has a CSRF token the console must send back on every call that
// changes something. Only the SHA-256 of a session's cookie is kept. The table is bounded: when full,
// the session idle longest gives its place. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::hesap {

struct CerezAyarlari {
  Saat::Sure enUzun = std::chrono::hours(8);
  Saat::Sure bosta = std::chrono::minutes(30);
  std::size_t enCok = 4096;
};

struct YeniCerez {
  std::string cerez;  // 64 hex digits, for the Set-Cookie header
  std::string csrf;   // 64 hex digits, for the console to send back
};

// A stamp of a stored password hash (a digest of it, so no hash is kept in the sessions' table).
std::string ParolaDamgasi(std::string_view parolaOzeti);

class CerezOturumlari {
 public:
  explicit CerezOturumlari(SaatPtr saat, CerezAyarlari ayarlar = {});
  // A new session of operator `ad`, opened with the password whose stamp is `damga`.
  Beklenen<YeniCerez> Ac(std::string ad, std::string damga = {});
  // The operator of a live session, which this call keeps alive, and its password stamp in
  // `damga`; none when unknown or ended.
  std::optional<std::string> Bul(std::string_view cerez, std::string* damga = nullptr);
  // The operator of a live session, as Bul but without keeping it alive (for a stream that stays open).
  std::optional<std::string> Canli(std::string_view cerez, std::string* damga = nullptr) const;
  // Whether `csrf` is the session's CSRF token (compared in constant time); false for an unknown session.
  bool CsrfDogru(std::string_view cerez, std::string_view csrf);
  void Kapat(std::string_view cerez);
  // Ends every session of `ad` (removed, or password changed).
  void OperatorunuKapat(std::string_view ad);
  std::size_t Sayi() const;

 private:
  struct Oturum {
    std::string ad;
    std::string damga;
    std::string csrf;
    Saat::An baslangic;
    Saat::An son;
  };
  bool canli(const Oturum& o, Saat::An simdi) const;

  SaatPtr saat_;
  CerezAyarlari ayarlar_;
  mutable std::mutex kilit_;
  std::unordered_map<std::string, Oturum> oturumlar_;  // by the cookie's digest (hex)
};

}  // namespace yorvel::relay::hesap
