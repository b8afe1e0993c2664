// The far end of the transport tests (Linux): a TLS WebSocket server on loopback whose behaviour the
// client steers with its own text messages, so that one suite can run unchanged against every
// transport, also from a Windows test program under Wine. Beside it: a listener that accepts and
// never answers (for the dial limit) and a CONNECT proxy that demands Basic credentials.
//
// Commands (text messages from the client):
//   "yanki X"   sends back X
//   "buyuk N"   sends a text message of N bytes, in fragments of 1 MiB
//   "ikili"     sends a binary frame
//   "ping"      sends a ping after 300 ms, then "pong geldi" once the pong has come
//   "okuma"     stops reading, so the client's writes back up
//   anything else is read and dropped.
#pragma once

#include <memory>
#include <string>

namespace yorvel::baglanti::test {

class KarsiUc {
 public:
  KarsiUc();  // throws std::runtime_error when it cannot start
  ~KarsiUc();
  KarsiUc(const KarsiUc&) = delete;
  KarsiUc& operator=(const KarsiUc&) = delete;

  std::string Adres() const;  // wss://localhost:PORT/
  const std::string& CaDosyasi() const;
  unsigned short SessizPort() const;  // accepts, never answers
  unsigned short VekilPort() const;   // user "destek", password "p@ss:1"

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};

}  // namespace yorvel::baglanti::test
