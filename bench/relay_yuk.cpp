// A load generator for vori-relay: holds N agents against a running relay, each with its own Ed25519
// key, over TLS and WebSocket, registering exactly as the agent does (kayit, meydan, imza, kayit_ok),
// then idling (answering the relay's pings). One event loop drives every connection.
//
// It reports, as key=value lines: registrations per second, the relay's resident memory before and
// after (VmRSS of --pid), memory per registered agent, the relay's CPU time per registration, and
// the descriptor limits seen. With --istek K it then sends K session requests through the operator
// API while the agents idle, and reports the time from the API call to the "istek" frame at the
// agent (p50, p99, max); each agent declines at once.
//
// Agents are spread over source addresses of 127.0.0.0/8 (--kaynak-basina agents each), as agents
// of a desk come from many addresses: the relay's per-source limits stay as they are.
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/mesaj.h"
#include "relay/api/jeton.h"
#include "relay/api/operator_istemci.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace yorvel;
using Saat = std::chrono::steady_clock;

struct Ayarlar {
  int pid = 0;
  std::uint16_t port = 0;
  std::string ca, host = "127.0.0.1", veri;
  std::size_t n = 1000, esZamanli = 64, kaynakBasina = 16;
  int beklemeSn = 5;   // idle time before the memory is read
  std::size_t istek = 0;
};

// ---- what the relay process shows of itself

long rssKiB(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string satir;
  while (std::getline(f, satir)) {
    if (satir.rfind("VmRSS:", 0) == 0) return std::strtol(satir.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// User plus system CPU time of the process, in seconds.
double cpuSn(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string hepsi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto kapa = hepsi.rfind(')');
  if (kapa == std::string::npos) return -1;
  std::istringstream s(hepsi.substr(kapa + 2));
  std::string alan;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && s >> alan; ++i) {
    if (i == 14) utime = std::stoull(alan);
    if (i == 15) stime = std::stoull(alan);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string dosyaLimiti(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/limits");
  std::string satir;
  while (std::getline(f, satir)) {
    if (satir.rfind("Max open files", 0) == 0) {
      std::istringstream s(satir.substr(14));
      std::string yumusak, sert;
      s >> yumusak >> sert;
      return yumusak + "/" + sert;
    }
  }
  return "?";
}

// ---- one agent

struct Sayim {
  std::size_t kayitli = 0, basarisiz = 0, bitti = 0, cakisma = 0;
  std::map<std::string, std::size_t> nedenler;
  Saat::time_point sonKayit;
};

class Ajan;
struct Ortak {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  tcp::endpoint relay;
  std::string host;
  Sayim sayim;
  std::vector<std::shared_ptr<Ajan>> ajanlar;
  std::size_t sonraki = 0;
  std::size_t n = 0, kaynakBasina = 16;
  // The operator thread's wait for an "istek" frame: its session identifier, and when it came.
  std::mutex kilit;
  std::map<std::string, Saat::time_point> gelenIstek;
  std::condition_variable_any istekGeldi;
  void Basla();
};

class Ajan : public std::enable_shared_from_this<Ajan> {
 public:
  Ajan(Ortak& o, std::size_t no, protokol::AnahtarCifti anahtar)
      : o_(o), no_(no), anahtar_(anahtar), ws_(o.io, o.tls) {}

  const std::string& Kod() const { return kod_; }

  void Baslat() {
    // 127.1.x.y: one source address for every `kaynakBasina` agents.
    const std::size_t kaynak = no_ / o_.kaynakBasina;
    asio::ip::address_v4::bytes_type b{127, static_cast<unsigned char>(1 + kaynak / 62500),
                                       static_cast<unsigned char>((kaynak / 250) % 250),
                                       static_cast<unsigned char>(1 + kaynak % 250)};
    auto& soket = beast::get_lowest_layer(ws_);
    beast::error_code ec;
    soket.open(tcp::v4(), ec);
    if (!ec) soket.bind(tcp::endpoint(asio::ip::address_v4(b), 0), ec);
    if (ec) return bitir("bağlama: " + ec.message());
    // As the agent's frames, the handshake's small writes go out at once.
    if (!ec) soket.set_option(tcp::no_delay(true), ec);
    soket.async_connect(o_.relay, [s = shared_from_this()](beast::error_code e) {
      if (e) return s->bitir("bağlantı: " + e.message());
      s->ws_.next_layer().set_verify_mode(asio::ssl::verify_peer);
      s->ws_.next_layer().set_verify_callback(asio::ssl::host_name_verification(s->o_.host));
      s->ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [s](beast::error_code e2) {
        if (e2) return s->bitir("tls: " + e2.message());
        s->ws_.async_handshake(s->o_.host, "/vori/ws", [s](beast::error_code e3) {
          if (e3) return s->bitir("websocket: " + e3.message());
          protokol::Kayit k;
          k.Proto = 1;
          k.Pubkey = protokol::PubkeyKodla(s->anahtar_.genel);
          k.Platform = "windows";
          k.Ad = "yuk-" + std::to_string(s->no_);
          k.Surum = "1.0.0";
          k.Yetenekler = std::vector<std::string>{"sistem_bilgisi", "disk_durumu"};
          s->yaz(k);
          s->oku();
        });
      });
    });
  }

 private:
  void yaz(const protokol::Mesaj& m) {
    auto p = protokol::Paketle(m);
    if (!p) return bitir("paketleme: " + p.hata().Metin());
    kuyruk_.push_back(std::move(*p));
    if (kuyruk_.size() == 1) yazBir();
  }
  void yazBir() {
    ws_.text(true);
    ws_.async_write(asio::buffer(kuyruk_.front()), [s = shared_from_this()](beast::error_code e, std::size_t) {
      s->kuyruk_.erase(s->kuyruk_.begin());
      if (e) return s->bitir("yazma: " + e.message());
      if (!s->kuyruk_.empty()) s->yazBir();
    });
  }

  void oku() {
    ws_.async_read(tampon_, [s = shared_from_this()](beast::error_code e, std::size_t) {
      if (e) return s->bitir(s->kayitli_ ? "koptu: " + e.message() : "okuma: " + e.message());
      std::string cerceve = beast::buffers_to_string(s->tampon_.data());
      s->tampon_.consume(s->tampon_.size());
      s->geldi(cerceve);
      if (!s->bitti_) s->oku();
    });
  }

  void geldi(const std::string& cerceve) {
    auto m = protokol::Coz(cerceve);
    if (!m) return bitir("çözme: " + m.hata().Metin());
    if (auto* meydan = dynamic_cast<protokol::Meydan*>(m->get())) {
      auto nonce = protokol::NonceCoz(meydan->Nonce);
      if (!nonce) return bitir("nonce: " + nonce.hata().Metin());
      auto imza = protokol::Imzala(anahtar_.ozel, protokol::MeydanMesaji(*nonce, o_.host, meydan->Zaman));
      if (!imza) return bitir("imza: " + imza.hata().Metin());
      protokol::Imza i;
      i.Imza = *imza;
      yaz(i);
    } else if (auto* ok = dynamic_cast<protokol::KayitOk*>(m->get())) {
      kod_ = ok->Kod;
      kayitli_ = true;
      ++o_.sayim.kayitli;
      o_.sayim.sonKayit = Saat::now();
      bosalt();
    } else if (auto* h = dynamic_cast<protokol::KayitHata*>(m->get())) {
      if (h->Neden == "cakisma" && !bitti_) {
        // Another key has the code its key gives: as the agent does, a new key pair, at once.
        bitti_ = yerBosaldi_ = true;
        ++o_.sayim.cakisma;
        beast::error_code e;
        beast::get_lowest_layer(ws_).close(e);
        auto k = protokol::AnahtarCiftiUret();
        if (!k) return;
        auto yeni = std::make_shared<Ajan>(o_, no_, *k);
        o_.ajanlar[no_] = yeni;
        yeni->Baslat();
        return;
      }
      bitir("kayit_hata: " + h->Neden);
    } else if (auto* istek = dynamic_cast<protokol::Istek*>(m->get())) {
      {
        std::lock_guard<std::mutex> k(o_.kilit);
        o_.gelenIstek[istek->OturumID] = Saat::now();
      }
      o_.istekGeldi.notify_all();
      protokol::Karar karar;
      karar.OturumID = istek->OturumID;
      karar.Onay = false;
      karar.Neden = "kullanici";
      yaz(karar);
    }
  }

  // The end of this agent's registration (either way) lets the next one start.
  void bosalt() {
    if (yerBosaldi_) return;
    yerBosaldi_ = true;
    ++o_.sayim.bitti;
    o_.Basla();
  }

  void bitir(const std::string& neden) {
    if (bitti_) return;
    bitti_ = true;
    if (!kayitli_) {
      ++o_.sayim.basarisiz;
    }
    ++o_.sayim.nedenler[neden];
    beast::error_code e;
    beast::get_lowest_layer(ws_).close(e);
    bosalt();
  }

  Ortak& o_;
  const std::size_t no_;
  const protokol::AnahtarCifti anahtar_;
  websocket::stream<asio::ssl::stream<tcp::socket>> ws_;
  beast::flat_buffer tampon_;
  std::vector<std::string> kuyruk_;
  std::string kod_;
  bool kayitli_ = false, bitti_ = false, yerBosaldi_ = false;
};

void Ortak::Basla() {
  if (sonraki < ajanlar.size()) ajanlar[sonraki++]->Baslat();
}

std::string dosyaLimitiniYukselt() {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);
  getrlimit(RLIMIT_NOFILE, &r);
  return std::to_string(r.rlim_cur) + "/" + std::to_string(r.rlim_max);
}

double yuzdelik(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Session requests through the operator API to registered agents, one after another; each waits for
// its "istek" frame. Returns the milliseconds from the call to the frame.
std::vector<double> istekGecikmeleri(Ortak& o, const Ayarlar& a, std::size_t sayi) {
  std::vector<double> ms;
  auto jeton = relay::JetonOku(a.veri);
  auto adres = relay::AdresOku(a.veri);
  if (!jeton || !adres) {
    std::cerr << "relay_yuk: API jetonu ya da adresi okunamadı: " << (!jeton ? jeton.hata() : adres.hata()).Metin()
              << "\n";
    return ms;
  }
  relay::ApiIstemcisi api(*adres, *jeton);
  std::vector<std::string> kodlar;
  for (const auto& ajan : o.ajanlar) {
    if (!ajan->Kod().empty()) kodlar.push_back(ajan->Kod());
  }
  if (kodlar.empty()) return ms;
  std::mt19937 rastgele(7);
  for (std::size_t i = 0; i < sayi; ++i) {
    const std::string& kod = kodlar[rastgele() % kodlar.size()];
    const auto t0 = Saat::now();
    auto y = api.Iste("POST", "/v1/istek",
                      R"({"hedef":")" + kod + R"(","metin":"yük testi","komutlar":["sistem_bilgisi"],"sure":30})");
    if (!y || y->durum != 200) {
      std::cerr << "relay_yuk: istek reddedildi: " << (y ? y->govde : y.hata().Metin()) << "\n";
      continue;
    }
    auto bas = y->govde.find("\"oturum\":\"");
    if (bas == std::string::npos) continue;
    bas += 10;
    const std::string oturum = y->govde.substr(bas, y->govde.find('"', bas) - bas);
    std::unique_lock<std::mutex> k(o.kilit);
    if (o.istekGeldi.wait_for(k, std::chrono::seconds(5), [&] { return o.gelenIstek.count(oturum) != 0; })) {
      ms.push_back(std::chrono::duration<double, std::milli>(o.gelenIstek[oturum] - t0).count());
    } else {
      std::cerr << "relay_yuk: istek çerçevesi gelmedi: " << oturum << "\n";
    }
  }
  return ms;
}

bool sayiOku(const char* metin, std::size_t& n) {
  std::string_view s(metin);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && p == s.data() + s.size();
}

int kullanim() {
  std::cerr << "kullanım: relay_yuk --pid PID --port PORT --ca CA.pem [--n N] [--es-zamanli W] [--kaynak-basina K]\n"
               "                 [--host AD] [--bekle SN] [--veri KLASÖR --istek SAYI]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Ayarlar a;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string ad = argv[i];
    const char* d = argv[i + 1];
    std::size_t n = 0;
    bool sayi = sayiOku(d, n);
    if (ad == "--pid" && sayi) a.pid = static_cast<int>(n);
    else if (ad == "--port" && sayi && n < 65536) a.port = static_cast<std::uint16_t>(n);
    else if (ad == "--ca") a.ca = d;
    else if (ad == "--host") a.host = d;
    else if (ad == "--veri") a.veri = d;
    else if (ad == "--n" && sayi && n > 0) a.n = n;
    else if (ad == "--es-zamanli" && sayi && n > 0) a.esZamanli = n;
    else if (ad == "--kaynak-basina" && sayi && n > 0) a.kaynakBasina = n;
    else if (ad == "--bekle" && sayi) a.beklemeSn = static_cast<int>(n);
    else if (ad == "--istek" && sayi) a.istek = n;
    else return kullanim();
  }
  if (argc % 2 == 0 || a.pid == 0 || a.port == 0 || a.ca.empty() || (a.istek > 0 && a.veri.empty())) return kullanim();

  std::cout << "uretec_dosya_siniri=" << dosyaLimitiniYukselt() << "\n"
            << "relay_dosya_siniri=" << dosyaLimiti(a.pid) << "\n";
  Ortak o;
  o.n = a.n;
  o.kaynakBasina = a.kaynakBasina;
  o.host = a.host;
  o.relay = tcp::endpoint(asio::ip::make_address(a.host), a.port);
  beast::error_code ec;
  o.tls.load_verify_file(a.ca, ec);
  if (ec) {
    std::cerr << "relay_yuk: " << a.ca << ": " << ec.message() << "\n";
    return 1;
  }
  SSL_CTX_set_mode(o.tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);

  // Keys first: their making is not the relay's time.
  for (std::size_t i = 0; i < a.n; ++i) {
    auto k = protokol::AnahtarCiftiUret();
    if (!k) {
      std::cerr << "relay_yuk: anahtar: " << k.hata().Metin() << "\n";
      return 1;
    }
    o.ajanlar.push_back(std::make_shared<Ajan>(o, i, *k));
  }

  const long rssOnce = rssKiB(a.pid);
  const double uretecOnce = cpuSn(static_cast<int>(getpid()));
  const double cpuOnce = cpuSn(a.pid);
  const auto t0 = Saat::now();
  for (std::size_t i = 0; i < std::min(a.esZamanli, a.n); ++i) o.Basla();
  // Until every agent has registered or failed.
  while (o.sayim.bitti < a.n && o.io.run_one() > 0) {
  }
  const auto t1 = o.sayim.kayitli > 0 ? o.sayim.sonKayit : Saat::now();
  const double cpuSonra = cpuSn(a.pid);
  const double uretecCpu = cpuSn(static_cast<int>(getpid())) - uretecOnce;
  const double sure = std::chrono::duration<double>(t1 - t0).count();

  // Idle: the relay settles (its writer thread catches up); pings are answered meanwhile.
  o.io.restart();
  o.io.run_for(std::chrono::seconds(a.beklemeSn));
  const long rssSonra = rssKiB(a.pid);
  const double bostaCpu = cpuSn(a.pid) - cpuSonra;

  std::vector<double> gecikme;
  if (a.istek > 0) {
    std::thread operatorIsi([&] { gecikme = istekGecikmeleri(o, a, a.istek); });
    auto is = asio::make_work_guard(o.io);
    std::thread bekci([&] {
      operatorIsi.join();
      o.io.stop();
    });
    o.io.restart();
    o.io.run();
    bekci.join();
  }

  std::printf("n=%zu\nkayitli=%zu\nbasarisiz=%zu\ncakisma_yeni_anahtar=%zu\n", a.n, o.sayim.kayitli,
              o.sayim.basarisiz, o.sayim.cakisma);
  for (const auto& [neden, sayi] : o.sayim.nedenler) std::printf("neden[%s]=%zu\n", neden.c_str(), sayi);
  std::printf("kayit_suresi_sn=%.3f\nkayit_saniyede=%.0f\n", sure, sure > 0 ? static_cast<double>(o.sayim.kayitli) / sure : 0);
  std::printf("relay_rss_once_kib=%ld\nrelay_rss_sonra_kib=%ld\n", rssOnce, rssSonra);
  if (o.sayim.kayitli > 0) {
    std::printf("ajan_basina_kib=%.1f\n", static_cast<double>(rssSonra - rssOnce) / static_cast<double>(o.sayim.kayitli));
    const double ms = 1000.0 * (cpuSonra - cpuOnce) / static_cast<double>(o.sayim.kayitli);
    std::printf("kayit_basina_cpu_ms=%.3f\n", ms);
    // What one core given wholly to the relay would take (the machine may be shared).
    if (ms > 0) std::printf("tam_cekirdekte_kayit_saniyede=%.0f\n", 1000.0 / ms);
  }
  // How busy each side was while agents registered, and the relay's CPU while they only idle.
  if (sure > 0) {
    std::printf("kayit_sirasinda_relay_cpu_yuzde=%.0f\nkayit_sirasinda_uretec_cpu_yuzde=%.0f\n",
                100.0 * (cpuSonra - cpuOnce) / sure, 100.0 * uretecCpu / sure);
  }
  if (a.beklemeSn > 0) std::printf("bosta_relay_cpu_yuzde=%.1f\n", 100.0 * bostaCpu / a.beklemeSn);
  if (a.istek > 0) {
    std::printf("istek_olculen=%zu\nistek_p50_ms=%.2f\nistek_p99_ms=%.2f\nistek_enfazla_ms=%.2f\n", gecikme.size(),
                yuzdelik(gecikme, 0.5), yuzdelik(gecikme, 0.99),
                gecikme.empty() ? 0.0 : *std::max_element(gecikme.begin(), gecikme.end()));
  }
  return o.sayim.kayitli == a.n ? 0 : 1;
}
