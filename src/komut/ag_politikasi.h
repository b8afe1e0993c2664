// The network policy of a session's executor: which addresses the commands that dial may contact,
// and how many runs of them a session gets (one quota shared by all of them, so that none can be
// used to scan). The registry row of a command that dials says so (KomutGirdisi::agKotasi).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace yorvel::komut {

// Runs of the commands that dial ("ag_tani", "web_erisim_tani") allowed per session, together.
inline constexpr std::int64_t kAgTaniKotasi = 10;

class AgPolitikasi {
 public:
  // Private-network targets (RFC 1918, fc00::/7) may be contacted when `icAgIzin` is set.
  explicit AgPolitikasi(bool icAgIzin) : icAgIzin_(icAgIzin) {}
  AgPolitikasi(const AgPolitikasi&) = delete;
  AgPolitikasi& operator=(const AgPolitikasi&) = delete;

  bool IcAgIzin() const { return icAgIzin_; }

  // The first of the resolver's address texts that may be contacted, in canonical form (dotted quad
  // also for an IPv4-mapped address, compressed IPv6), or "" when none may. Loopback, link-local,
  // multicast, unspecified and instance-metadata addresses never may; private ones only with IcAgIzin.
  std::string IzinliIP(const std::vector<std::string>& adresler) const;

  // Takes one run of the quota; false once it is used up. Safe from several threads.
  bool HakAl();

 private:
  const bool icAgIzin_;
  std::mutex kilit_;  // guards sayac_ only
  std::int64_t sayac_ = 0;
};

}  // namespace yorvel::komut
