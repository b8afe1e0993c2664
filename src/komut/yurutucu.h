// The command executor of a session: it checks an approved command's parameters against the
// catalogue, runs the command's handler and returns its result records. One executor per session;
// several commands of one session may run on it at the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

class SistemOkuyucu;  // komut/sistem.h: raw readings behind "sistem_bilgisi"
class AgServisi;      // komut/ag.h: name resolution and TCP connect behind "ag_tani"

// The platform services that the handlers read the machine through. Tests hand in fakes; a service
// left empty makes its commands answer "desteklenmiyor".
struct Servisler {
  std::shared_ptr<SistemOkuyucu> sistem;
  std::shared_ptr<AgServisi> ag;
  // The monotonic clock that durations in results ("sure_ms") are measured with.
  std::function<std::chrono::steady_clock::time_point()> simdi;
};

// The real services of this platform (shared, stateless; cheap to call).
Servisler YerelServisler();

class Yurutucu {
 public:
  // Private-network targets (RFC 1918, fc00::/7) may be contacted when `icAgIzin` is set.
  Yurutucu(bool icAgIzin, Servisler servisler);
  Yurutucu(const Yurutucu&) = delete;
  Yurutucu& operator=(const Yurutucu&) = delete;

  // Runs one command on the calling thread and returns its records (never empty; one per display
  // for a screenshot), each carrying the command's session and command identifiers. Never throws.
  std::vector<protokol::Sonuc> Yurut(const BaglamPtr& baglam, const protokol::Komut& komut) noexcept;

  bool IcAgIzin() const { return icAgIzin_; }

  // The first of the resolver's address texts that may be contacted, in canonical form (dotted quad
  // also for an IPv4-mapped address, compressed IPv6), or "" when none may. Loopback, link-local,
  // multicast and unspecified addresses never may; private ones only with IcAgIzin.
  std::string izinliIP(const std::vector<std::string>& adresler) const;

  // Takes one run of the session's network-test quota; false once it is used up.
  bool agTaniHakkiAl();

  const Servisler& servisler() const { return servisler_; }

 private:
  const bool icAgIzin_;
  std::mutex kilit_;        // guards agTaniSayac_ only; never held across a handler
  std::int64_t agTaniSayac_ = 0;
  Servisler servisler_;
};

using YurutucuPtr = std::shared_ptr<Yurutucu>;

// The executor of a new session, with the real services unless others are given.
YurutucuPtr YeniYurutucu(bool icAgIzin);
YurutucuPtr YeniYurutucu(bool icAgIzin, Servisler servisler);

// Runs of "ag_tani" allowed per session.
inline constexpr std::int64_t kAgTaniKotasi = 10;
// Longest summary, in Unicode code points.
inline constexpr std::size_t kOzetSiniri = 500;

// The first kOzetSiniri code points of a text (each invalid UTF-8 byte counts as one); nothing is
// appended when it cuts.
std::string kisaltMetin(std::string_view metin);

}  // namespace yorvel::komut
