// Windows: the in-memory transport, and WinHTTP's against the far end and the development relay
// that the Wine harness (wine_tasima.sh) started on the Linux side and whose certificate
// authorities it trusts for the run. The harness names them in environment variables; without
// them only the in-memory transport runs.
#include <windows.h>

#include "ortak/ortam.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"
#include "tasima_ucu.h"

namespace yorvel::baglanti::test {
namespace {

std::string ortam(const wchar_t* ad) { return platform::OrtamDegeri(ad).value_or(""); }

}  // namespace

std::vector<TasimaUcu> TasimaUclari() {
  std::vector<TasimaUcu> uclar;
  uclar.push_back({"bellek", KomutluBellekTasima(), "wss://bellek/", "", "", "", false});
  const std::string adres = ortam(L"YORVEL_TEST_KARSI");
  if (adres.empty()) return uclar;
  // Wine's WinHTTP (8.0) sends no credentials with a CONNECT and goes on to TLS after a refusal: there
  // only the refusal can be seen. Its TLS layer also spoils a write of several megabytes now and then
  // (in about one run of forty the far end finds a record that does not decrypt, and once its heap
  // broke), so there the large write is left out; the large read is still tried. A WebSocket send
  // to a far end that stopped reading sometimes fails at once there ("Invalid argument", 10022)
  // where Windows waits until the send can go on or is cancelled.
  const bool wine = yorvel::test::WineAltinda();
  uclar.push_back({"yerel", YerelTasima(), adres, ortam(L"YORVEL_TEST_SESSIZ"), ortam(L"YORVEL_TEST_VEKIL"),
                   ortam(L"YORVEL_TEST_RELAY"), true, !wine, !wine, wine});
  return uclar;
}

}  // namespace yorvel::baglanti::test
