// The transport under the relay client: a WebSocket client over TLS that carries one protocol
// message per text frame. The client only ever uses this interface; the platform's implementation
// comes from YerelTasima(), and tests hand the client an in-memory one.
//
// What every implementation guarantees:
// - Every operation takes a context and honours it to the end: when the context is cancelled or
//   its deadline passes, the pending operation returns at once with an error that wraps the
//   context's reason (Baglam::Neden(): ErrIptal() or ErrSureDoldu()), so callers can tell a
//   cancellation from a network failure with Hata::Iceriyor.
// - Bagla (dial) does the whole set-up under its context: proxy (from the standard proxy
//   environment variables; on Windows, when none is set, from the user's Internet settings) and TCP, TLS with the system's trusted roots and host-name checking,
//   and the WebSocket upgrade with no subprotocol, no extra header and no compression. The client
//   gives it a context with a 15 s deadline (kBaglanmaSuresi) that covers all of these together.
// - A read or write that is aborted (cancelled, timed out, failed) breaks the connection: every
//   later operation on it fails.
// - Oku returns one whole message. Pings from the peer are answered while a read waits; the
//   agent sends no pings of its own. A close frame or the end of the stream is an error. A message
//   larger than the read limit (OkumaSiniri, 16 MiB by default) is an error, not a truncation.
//   Messages that are not text come back as frames of type Ikili; the client ends the connection.
// - Yaz writes the bytes as one text frame.
// - One Oku and one Yaz may run at the same time on different threads (the client serialises its
//   writes itself and has a single reader). Kapat may be called from any thread at any time, also
//   while Oku or Yaz wait: it makes them fail, closes the socket abruptly (no close handshake) and
//   may be called more than once.
// - No exception leaves any operation.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::baglanti {

// Dial limit: proxy, TCP, TLS and the WebSocket upgrade together.
inline constexpr std::chrono::seconds kBaglanmaSuresi{15};
// The largest incoming message accepted on a connection: 16 MiB exactly is accepted, a byte more
// ends the connection.
inline constexpr std::size_t kEnBuyukMesaj = 16u * 1024u * 1024u;

enum class CerceveTipi { Metin, Ikili };

// The name of a frame type as it appears in error texts: "metin" or "ikili".
std::string_view CerceveTipiAdi(CerceveTipi tip);

struct Cerceve {
  CerceveTipi tip = CerceveTipi::Metin;
  std::string veri;
};

// One open WebSocket connection.
class Baglanti {
 public:
  virtual ~Baglanti() = default;
  // The largest incoming message; a larger one makes Oku fail and breaks the connection.
  virtual void OkumaSiniri(std::size_t bayt) = 0;
  // Reads one whole message.
  virtual Beklenen<Cerceve> Oku(const BaglamPtr& baglam) = 0;
  // Writes `veri` as one text frame.
  virtual Hata Yaz(const BaglamPtr& baglam, std::string_view veri) = 0;
  // Closes the connection abruptly; pending and later operations fail.
  virtual void Kapat() = 0;
};

using BaglantiPtr = std::shared_ptr<Baglanti>;

// The transport factory: dials connections.
class Tasima {
 public:
  virtual ~Tasima() = default;
  // Dials `url` (a "wss" or "ws" address, used unchanged). The whole set-up runs under `baglam`.
  virtual Beklenen<BaglantiPtr> Bagla(const BaglamPtr& baglam, std::string_view url) = 0;
};

using TasimaPtr = std::shared_ptr<Tasima>;

// The platform's transport (Boost.Beast over OpenSSL on Linux, WinHTTP on Windows).
std::shared_ptr<Tasima> YerelTasima();

}  // namespace yorvel::baglanti
