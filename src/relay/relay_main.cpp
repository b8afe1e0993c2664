// vori-relay: the development relay. Agents connect over TLS WebSocket; operators use the local HTTP
// API (or vori-operator). Prints one "hazir ..." line on standard output once it accepts connections.
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "relay/api/api_isleyici.h"
#include "relay/api/api_sunucu.h"
#include "relay/ayar_dosyasi.h"
#include "relay/ayarlar.h"
#include "relay/cekirdek/cekirdek.h"
#include "relay/depolar.h"
#include "relay/depo/veri_dizini.h"
#include "relay/depo/saklama.h"
#include "relay/api/jeton.h"
#include "relay/ag/tls.h"
#include "relay/ag/ws_sunucu.h"
#include "relay/yonetim.h"
#include "temel/cikti.h"

namespace {

using namespace yorvel;
using namespace yorvel::relay;

// A word for a POSIX shell: as it is when it is plain, otherwise in single quotes.
std::string kabukKelimesi(const std::string& s) {
  bool duz = !s.empty();
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/._-:+=,@").find(c) != std::string_view::npos)) {
      duz = false;
    }
  }
  if (duz) return s;
  std::string t = "'";
  for (char c : s) t += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return t + "'";
}

std::string hostUrlde(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Every agent holds a descriptor: the soft limit goes up to the hard one, and a hard limit below the
// connection cap is said at start.
void dosyaSiniriniYukselt(const SunucuAyarlari& a, const GunlukcuPtr& log) {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  if (r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    getrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < a.baglantilar.enCokBaglanti + 64) {
    log->Uyari("dosya tanıtıcısı sınırı bağlantı sınırının altında",
               {Alan("sinir", static_cast<std::int64_t>(r.rlim_cur)),
                Alan("en_cok_baglanti", static_cast<std::int64_t>(a.baglantilar.enCokBaglanti))});
  }
}

int calistir(const SunucuAyarlari& a, const GunlukcuPtr& log) {
  dosyaSiniriniYukselt(a, log);
  // OpenSSL writes the agents' sockets itself (TlsAkisi): a peer gone mid-write is an error there,
  // not the end of the relay.
  std::signal(SIGPIPE, SIG_IGN);
  auto hata = [&](const Hata& h) {
    log->Hatali("relay başlatılamadı", {HataAlani(h)});
    AkisaYaz(Akis::HataAkisi, "vori-relay: " + h.Metin() + "\n");
    return 1;
  };
  if (Hata h = SunucuAyarlariTamam(a)) return hata(h);
  if (Hata h = DizinHazirla(a.veri)) return hata(h);
  auto depolar = RelayDepolariAc(a, log);
  if (!depolar) return hata(depolar.hata());
  auto tls = GelistirmeSertifikalari(a.veri, a.relay.hostlar);
  if (!tls) return hata(tls.hata());
  auto jeton = JetonHazirla(a.veri);
  if (!jeton) return hata(jeton.hata());

  boost::asio::ssl::context tlsBaglami(boost::asio::ssl::context::tls_server);
  boost::system::error_code ec;
  tlsBaglami.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                         boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                         boost::asio::ssl::context::no_tlsv1_1 | boost::asio::ssl::context::single_dh_use);
  tlsBaglami.use_certificate_chain_file(tls->sunucuZinciri, ec);
  if (!ec) tlsBaglami.use_private_key_file(tls->sunucuAnahtari, boost::asio::ssl::context::pem, ec);
  if (ec) return hata(Hata::Yeni("relay: TLS ayarlanamadı: " + ec.message()));
  // Thousands of agents sit idle on their connections: OpenSSL gives an idle connection's record
  // buffers back (some 34 KB each), and sends no session tickets, which agents never resume with.
  SSL_CTX_set_mode(tlsBaglami.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  SSL_CTX_set_num_tickets(tlsBaglami.native_handle(), 0);
  SSL_CTX_set_session_cache_mode(tlsBaglami.native_handle(), SSL_SESS_CACHE_OFF);

  // The io_context outlives the core: connections the core still holds are dropped before it goes.
  boost::asio::io_context io(1);
  Relay relay(a.relay, std::move(depolar->durum), depolar->durumDeposu, log);
  relay.GecmisBagla(depolar->gecmis);
  relay.DenetimBagla(std::move(depolar->denetimYazicisi));
  auto supurge = SaklamaSupurgesi::Baslat(depolar->eskiSonuclar, std::chrono::days(a.saklamaGun), GercekSaat(), log);
  WsSunucu ws(io, tlsBaglami, relay, log, a.baglantilar);
  if (Hata h = ws.Dinle(*AdresCoz(a.dinle))) return hata(h);
  // The API speaks HTTPS to accounts only on an address outside loopback or when given a certificate;
  // a plain loopback API also takes the data folder's shared token (development, calistir.sh).
  const auto apiUc = *AdresCoz(a.api);
  const bool apiTls = !apiUc.address().is_loopback() || !a.apiSertifika.empty();
  boost::asio::ssl::context apiTlsBaglami(boost::asio::ssl::context::tls_server);
  if (apiTls) {
    apiTlsBaglami.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                              boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                              boost::asio::ssl::context::no_tlsv1_1);
    const std::string& zincir = a.apiSertifika.empty() ? tls->sunucuZinciri : a.apiSertifika;
    const std::string& anahtar = a.apiAnahtar.empty() ? tls->sunucuAnahtari : a.apiAnahtar;
    apiTlsBaglami.use_certificate_chain_file(zincir, ec);
    if (!ec) apiTlsBaglami.use_private_key_file(anahtar, boost::asio::ssl::context::pem, ec);
    if (ec) return hata(Hata::Yeni("relay: API'nin TLS'i ayarlanamadı (" + zincir + ", " + anahtar + "): " + ec.message()));
  }
  // Operators' tokens are read on a connection of the API's own (each connection runs its own
  // transactions).
  auto operatorler = depolar->hesap.operatorler;
  ApiYetki yetki{operatorler, apiTls ? std::string() : *jeton, GercekSaat(), std::make_shared<hesap::GirisSiniri>(GercekSaat()),
                 std::make_shared<hesap::CerezOturumlari>(GercekSaat())};
  ApiIsleyici isleyici(relay, std::move(yetki), [&ws] { return ws.Durum(); });
  // The API reads history and the audit log on connections of its own, never waiting for the core.
  isleyici.KayitlariBagla({depolar->gecmisOkuma, depolar->denetimOkuyucu});
  isleyici.SaglikBagla(depolar->yokla);
  ApiSunucu api(isleyici, relay.Olaylar(), log);
  if (Hata h = api.Dinle(apiUc, apiTls ? &apiTlsBaglami : nullptr)) return hata(h);

  std::string apiAdresi = (apiTls ? "https://" : "http://") + hostUrlde(apiUc.address().to_string()) + ":" + std::to_string(api.Port());
  std::string relayAdresi =
      "wss://" + hostUrlde(a.relay.hostlar.front()) + ":" + std::to_string(ws.Port()) + kWsYolu;
  if (Hata h = AdresYaz(a.veri, apiAdresi)) return hata(h);

  boost::asio::signal_set sinyaller(io, SIGINT, SIGTERM);
  sinyaller.async_wait([&](const boost::system::error_code& e, int) {
    if (e) return;
    log->Bilgi("relay durduruluyor");
    ws.Durdur();
    io.stop();
  });
  ws.Baslat();
  api.Baslat();
  log->Bilgi("relay hazır", {Alan("relay", relayAdresi), Alan("api", apiAdresi), Alan("veri", a.veri)});
  AkisaYaz(Akis::Cikti, "ajanı bu relay'e bağlamak için:\n");
  AkisaYaz(Akis::Cikti, "  VORI_GELISTIRME=1 SSL_CERT_FILE=" + kabukKelimesi(tls->ca) + " yorvel --relay " +
                            relayAdresi + "\n");
  AkisaYaz(Akis::Cikti, "hazir relay=" + relayAdresi + " api=" + apiAdresi + " ca=" + tls->ca + "\n");
  io.run();
  api.Durdur();
  log->Bilgi("relay durdu");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> argumanlar(argv + 1, argv + argc);
  if (YonetimKomutuMu(argumanlar)) return YonetimCalistir(argumanlar, std::getenv("HOME"), std::getenv("XDG_DATA_HOME"));
  auto a = AyarlariDosyaylaOku(argumanlar, std::getenv("HOME"), std::getenv("XDG_DATA_HOME"));
  if (!a) {
    AkisaYaz(Akis::HataAkisi, "vori-relay: " + a.hata().Metin() + "\n" + KullanimMetni());
    return 2;
  }
  if (a->yardim) {
    AkisaYaz(Akis::Cikti, KullanimMetni() + "\n" + YonetimKullanimi());
    return 0;
  }
  return calistir(*a, Gunlukcu::StandartHataya());
}
