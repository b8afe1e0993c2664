/*
 * Turns vori-relay's command line into SunucuAyarlari. AyarlariOku starts from the defaults, with
 * the data folder from VarsayilanVeriDizini, and reads each argument as `--ad DEĞER` or
 * `--ad=DEĞER`. It checks each value by its flag and returns at the first error. Numeric flags go
 * through sayiOku. After the loop, the collected hosts, the certificate pair and both listening
 * addresses are checked, the addresses through AdresCoz. SunucuAyarlariTamam is a separate check
 * for the --veritabani and --dugum pairing, which AyarlariOku does not make itself.
 */
#include "relay/ayarlar.h"

#include <cctype>
#include <charconv>

#include "relay/depo/pg.h"
#include "relay/depo/pg_depo.h"

namespace yorvel::relay {
namespace {

// Accepts only a whole base-10 number of at least `enAz`: "12" gives 12, while "12x" (p stops
// short), "+5", "" and, with enAz 1, "0" are refused; a value beyond int64 makes from_chars fail
// as well.
Beklenen<std::int64_t> sayiOku(std::string_view bayrak, std::string_view deger, std::int64_t enAz) {
  std::int64_t n = 0;
  auto [p, ec] = std::from_chars(deger.data(), deger.data() + deger.size(), n);
  if (ec != std::errc() || p != deger.data() + deger.size() || n < enAz) {
    return Hata::Yeni("--" + std::string(bayrak) + " için geçersiz sayı: " + std::string(deger));
  }
  return n;
}

}  // namespace

// $XDG_DATA_HOME is used only when it is absolute ("/d" gives "/d/vori-relay"); a relative or null
// one falls back to $HOME, and an empty or null $HOME to "." ("./.local/share/vori-relay").
std::string VarsayilanVeriDizini(const char* ev, const char* xdg) {
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vori-relay";
  return std::string(ev != nullptr && ev[0] != '\0' ? ev : ".") + "/.local/share/vori-relay";
}

std::string KullanimMetni() {
  return "kullanım: vori-relay [bayraklar]\n"
         "  --ayar DOSYA         bayrakları 'anahtar = değer' satırlarıyla veren dosya (paket: /etc/vori-relay/vori-relay.conf);\n"
         "                       komut satırındaki bayrak dosyadakinin yerine geçer\n"
         "  --veri KLASÖR        durum, sertifikalar ve API jetonu (varsayılan ~/.local/share/vori-relay)\n"
         "  --dinle ADRES:PORT   ajanların TLS WebSocket adresi (varsayılan 127.0.0.1:8443; port 0: boş bir port)\n"
         "  --api ADRES:PORT     operatör API'si (varsayılan 127.0.0.1:8444); yerel olmayan adreste yalnız HTTPS ve hesaplar\n"
         "  --api-sertifika DOSYA, --api-anahtar DOSYA\n"
         "                       API'nin TLS sertifika zinciri ve anahtarı (PEM, ikisi birlikte); verilince API yerel\n"
         "                       adreste de yalnız HTTPS ve hesaplarla çalışır (yoksa relay'in sertifikası kullanılır)\n"
         "  --host AD            ajanın bağlandığı ve imzaladığı ad; tekrarlanabilir (varsayılan 127.0.0.1 ve localhost)\n"
         "  --en-az-proto N      daha eski protokolle gelen ajana \"guncelle\" (varsayılan 1)\n"
         "  --en-cok-cihaz N     aynı anda bağlı cihaz sınırı (varsayılan 1000)\n"
         "  --en-cok-anahtar N   bilinen anahtar sınırı (varsayılan 10000)\n"
         "  --en-cok-baglanti N  ajanların bütün bağlantıları (varsayılan 25000)\n"
         "  --en-cok-kayitsiz N  henüz kayıt olmamış bağlantılar, bütün kaynaklardan (varsayılan 512)\n"
         "  --kaynak-basina-kayitsiz N\n"
         "                       henüz kayıt olmamış bağlantılar, bir kaynak adresten (varsayılan 32)\n"
         "  --saklama-gun N      oturum sonuçları ve ekran görüntüleri kaç gün saklanır (varsayılan 30)\n"
         "  --veritabani postgresql://...\n"
         "                       durum SQLite yerine bu PostgreSQL veritabanında, aynı veritabanını kullanan\n"
         "                       relay'lerle ortak tutulur (parola adreste değil ~/.pgpass ya da ayar dosyasında)\n"
         "  --dugum AD           bu relay'in (düğümün) adı: a-z, 0-9 ve '-', en çok 32; --veritabani ile gerekir\n";
}

// A help flag only sets `yardim` and parsing goes on, so a later bad flag still fails; a flag
// given twice keeps its last value, except --host, whose values are collected.
Beklenen<SunucuAyarlari> AyarlariOku(const std::vector<std::string>& argumanlar, const char* ev,
                                     const char* xdg) {
  SunucuAyarlari a;
  a.veri = VarsayilanVeriDizini(ev, xdg);
  std::vector<std::string> hostlar;
  for (std::size_t i = 0; i < argumanlar.size(); ++i) {
    std::string_view arg = argumanlar[i];
    if (arg == "-h" || arg == "--help" || arg == "--yardim") {
      a.yardim = true;
      continue;
    }
    if (arg.substr(0, 2) != "--") return Hata::Yeni("beklenmeyen argüman: " + std::string(arg));
    std::string ad(arg.substr(2));
    std::string deger;
    if (auto esit = ad.find('='); esit != std::string::npos) {
      deger = ad.substr(esit + 1);
      ad.resize(esit);
    } else {
      // Without '=', the next argument is the value even when it starts with `--`: "--dinle --api"
      // sets dinle to "--api", which AdresCoz then refuses for having no ':'.
      if (i + 1 >= argumanlar.size()) return Hata::Yeni("--" + ad + " bir değer ister");
      deger = argumanlar[++i];
    }
    if (ad == "veri") {
      if (deger.empty()) return Hata::Yeni("--veri boş olamaz");
      a.veri = deger;
    } else if (ad == "dinle") {
      a.dinle = deger;
    } else if (ad == "api") {
      a.api = deger;
    } else if (ad == "api-sertifika" || ad == "api-anahtar") {
      if (deger.empty()) return Hata::Yeni("--" + ad + " boş olamaz");
      (ad == "api-sertifika" ? a.apiSertifika : a.apiAnahtar) = deger;
    } else if (ad == "host") {
      if (deger.empty()) return Hata::Yeni("--host boş olamaz");
      // Lowercased byte by byte, so "LocalHost" and "localhost" end up as the same text; repeated
      // hosts are all kept.
      for (char& c : deger) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      hostlar.push_back(deger);
    } else if (ad == "en-az-proto") {
      auto n = sayiOku(ad, deger, 1);
      if (!n) return n.hata();
      a.relay.enAzProto = *n;
    } else if (ad == "en-cok-cihaz") {
      auto n = sayiOku(ad, deger, 1);
      if (!n) return n.hata();
      a.relay.enCokCihaz = static_cast<std::size_t>(*n);
    } else if (std::size_t* sinir = ad == "en-cok-anahtar"           ? &a.relay.enCokAnahtar
                                    : ad == "en-cok-baglanti"        ? &a.baglantilar.enCokBaglanti
                                    : ad == "en-cok-kayitsiz"        ? &a.baglantilar.enCokKayitsiz
                                    : ad == "kaynak-basina-kayitsiz" ? &a.baglantilar.kaynakBasinaKayitsiz
                                                                     : nullptr) {
      // Reached only when the pointer chosen above names one of the four size caps; any other name
      // leaves it null and falls through to the remaining flags.
      auto n = sayiOku(ad, deger, 1);
      if (!n) return n.hata();
      *sinir = static_cast<std::size_t>(*n);
    } else if (ad == "saklama-gun") {
      auto n = sayiOku(ad, deger, 1);
      if (!n) return n.hata();
      // 36500 days is about a hundred years, which also keeps the value well inside the int it is
      // stored in.
      if (*n > 36500) return Hata::Yeni("--saklama-gun en çok 36500 olabilir");
      a.saklamaGun = static_cast<int>(*n);
    } else if (ad == "veritabani") {
      if (!pg::AdresMi(deger)) return Hata::Yeni("--veritabani postgresql:// ile başlayan bir adres olmalı");
      a.veritabani = deger;
    } else if (ad == "dugum") {
      if (Hata h = DugumAdiGecerli(deger)) return Hata::Sar("--dugum: ", h);
      a.dugum = deger;
    } else {
      return Hata::Yeni("bilinmeyen bayrak: --" + ad);
    }
  }
  if (!hostlar.empty()) a.relay.hostlar = hostlar;
  if (a.apiSertifika.empty() != a.apiAnahtar.empty()) {
    return Hata::Yeni("--api-sertifika ve --api-anahtar birlikte verilmeli");
  }
  // Both addresses are parsed only to check them; the endpoint is dropped and the settings keep
  // the text.
  for (const std::string* adres : {&a.dinle, &a.api}) {
    if (auto uc = AdresCoz(*adres); !uc) return uc.hata();
  }
  return a;
}

// Rejects only a mismatch: both empty or both set pass.
Hata SunucuAyarlariTamam(const SunucuAyarlari& a) {
  if (a.veritabani.empty() != a.dugum.empty()) {
    return Hata::Yeni(a.dugum.empty() ? "--veritabani ile bu düğümün adı da verilmeli (--dugum AD)"
                                      : "--dugum yalnız --veritabani ile verilir");
  }
  return {};
}

// Splits at the last ':' so a bracketed IPv6 address keeps its colons: "[::1]:0" gives host "::1"
// and port 0; "localhost" is the only name mapped, and any other name fails make_address.
Beklenen<boost::asio::ip::tcp::endpoint> AdresCoz(std::string_view metin) {
  auto iki = metin.rfind(':');
  if (iki == std::string_view::npos) return Hata::Yeni("adres ADRES:PORT olmalı: " + std::string(metin));
  std::string host(metin.substr(0, iki));
  std::string_view portMetni = metin.substr(iki + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") host = "127.0.0.1";
  unsigned port = 0;
  auto [p, ec] = std::from_chars(portMetni.data(), portMetni.data() + portMetni.size(), port);
  if (ec != std::errc() || p != portMetni.data() + portMetni.size() || port > 65535 || portMetni.empty()) {
    return Hata::Yeni("geçersiz port: " + std::string(metin));
  }
  boost::system::error_code e;
  auto ip = boost::asio::ip::make_address(host, e);
  if (e) return Hata::Yeni("geçersiz IP adresi: " + std::string(metin));
  return boost::asio::ip::tcp::endpoint(ip, static_cast<unsigned short>(port));
}

}  // namespace yorvel::relay
