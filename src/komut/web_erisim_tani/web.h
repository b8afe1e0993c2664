// "web_erisim_tani": why does a web site open or not on this computer? The path a browser takes —
// name look-up, TCP connection, TLS handshake, certificate check, one HTTPS request — walked once,
// stopping at the first step that fails, and reported as one reason word with the raw facts, the
// local address of the route to the internet and the default browser. Always Ok: an unreachable
// site is a finding.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "platform/soket.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"

namespace yorvel::komut {

using DuvarSaati = std::chrono::system_clock;

// What the certificate check found. The leaf is the first certificate the server sent.
struct SertifikaDurumu {
  bool yaprakVar = false;
  DuvarSaati::time_point bitis{};  // the leaf's expiry (notAfter)
  // The chain verifies against the system's trusted roots for the host name at the given time,
  // with the server's further certificates as intermediates, for server authentication.
  bool gecerli = false;
  bool adEslesir = false;  // the leaf is issued for the host name (hostnameEslesir)
};

// One TLS connection over an established TCP connection; closed when dropped.
class TlsBaglantisi {
 public:
  virtual ~TlsBaglantisi() = default;
  // The client handshake with `sunucuAdi` as server name (SNI), without the TLS library's own
  // certificate check and without protocol negotiation; ends at `son` or with the context.
  virtual Hata ElSikis(const BaglamPtr& baglam, const std::string& sunucuAdi, platform::SonTarih son) = 0;
  // The server's certificates examined for `host` at the time `simdi`.
  virtual SertifikaDurumu Sertifika(const std::string& host, DuvarSaati::time_point simdi) = 0;
  // Application data, waiting no longer than `son` or the context.
  virtual Hata Yaz(const BaglamPtr& baglam, std::string_view veri, platform::SonTarih son) = 0;
  // What has arrived (at most tampon.size() bytes); 0 at the end of the stream.
  virtual Beklenen<std::size_t> Oku(const BaglamPtr& baglam, std::span<std::uint8_t> tampon,
                                    platform::SonTarih son) = 0;
};

// How the system names its default web browser: a ProgId of the URL association (Windows), or the
// desktop-file ID of the https handler (Linux desktops).
struct TarayiciKimligi {
  enum class Tur { ProgId, Masaustu } tur = Tur::ProgId;
  std::string deger;  // "" when none can be read
};

// The raw readings and the network of "web_erisim_tani".
class WebServisi {
 public:
  virtual ~WebServisi() = default;
  // The host's addresses, bound by the context only.
  virtual Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) = 0;
  // A TCP connection to a numeric address (the one the address filter chose, never a name).
  virtual Beklenen<std::unique_ptr<TlsBaglantisi>> Baglan(const BaglamPtr& baglam, const std::string& adres,
                                                          std::uint16_t port, std::chrono::milliseconds sure) = 0;
  // The local address of the route to the internet; "" when there is none.
  virtual std::string YerelIP() = 0;
  virtual TarayiciKimligi Tarayici() = 0;
  // A string value of the registry (current user or local machine); "" when the key or value is
  // missing or unreadable, and always on a system without a registry.
  virtual std::string KayitMetni(bool yerelMakine, std::string_view anahtar, std::string_view ad) = 0;
  // The wall clock: certificate expiry and the server's Date are compared with it.
  virtual DuvarSaati::time_point Simdi() = 0;
};

// The readings and network of this platform.
std::shared_ptr<WebServisi> YerelWebServisi();

// Time limits of the connection, of the handshake with the request's write, and of the answer.
inline constexpr std::chrono::milliseconds kWebAdimSuresi{3000};
// The public address whose route gives the local address; no datagram is sent to it.
inline constexpr std::string_view kRotaAdresi = "1.1.1.1";
inline constexpr std::uint16_t kRotaPortu = 80;

// What one request saw: the status (0 without a readable answer) and the server's Date, if any.
struct WebYaniti {
  int durum = 0;
  std::optional<DuvarSaati::time_point> tarih;
};
// One GET of https://<host><yol> on the connection, written by hand: request line, Host,
// User-Agent and Connection only. `son` bounds the write; the answer gets kWebAdimSuresi of its own.
WebYaniti webIstek(const BaglamPtr& baglam, TlsBaglantisi& tls, const std::string& host, const std::string& yol,
                   platform::SonTarih son);

// An HTTP-date in the IMF-fixdate, RFC 850 or asctime form, the first that parses.
std::optional<DuvarSaati::time_point> HttpTarihiCoz(std::string_view metin);

// The browser named by a ProgId or desktop-file ID; "" when none is recognised.
std::string tarayiciAdi(const TarayiciKimligi& kimlik);
// The digits and dots of a version text, up to the first other character after them.
std::string surumSuz(std::string_view surum);
// The browser and its version ("Mozilla Firefox 115.0"), the name alone, or "".
std::string varsayilanTarayici(WebServisi& servis);

// The host name as certificates are matched against it: one trailing "." removed.
std::string sertifikaAdi(std::string_view host);

// The one record of "web_erisim_tani".
protokol::Sonuc webErisimTani(Yurutucu& yurutucu, const BaglamPtr& baglam, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi webErisimTaniKomutu;

}  // namespace yorvel::komut
