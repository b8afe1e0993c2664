/*
 * Runs a web access diagnosis. It resolves the target, picks an address the network policy allows,
 * connects, does the TLS handshake, checks the certificate, sends one GET, and reads the status
 * and Date of the answer. A failing step stops the run and sets the reason. The flags of the steps
 * that succeeded, the certificate days left, the clock skew against the server's Date, the local
 * IP and the default browser with its version all go into one record. The HTTP-date and head
 * parsers and the browser tables serve this path.
 */
#include "komut/web_erisim_tani/web.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "komut/sonuc.h"
#include "protokol/katalog.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

// Used when "port" is absent, not an integer, or outside 1 to 65535.
constexpr std::uint16_t kVarsayilanPort = 443;
// The body after the head is drained up to this many bytes; the head may not exceed the second.
constexpr std::size_t kGovdeSiniri = 4096;
// The check runs before each read, so the gathered head can exceed this limit by up to one
// 4096-byte read before the answer is rejected.
constexpr std::size_t kBaslikSiniri = 64 * 1024;
// A skew beyond one day in either direction marks the clock as wrong; the test is strict, so
// exactly 86400 s is not wrong.
constexpr std::int64_t kSaatSiniriSn = 86'400;

std::string kucuk(std::string_view s) {
  std::string k(s);
  for (char& c : k) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return k;
}

// False whenever s is shorter than on, because substr then returns all of s.
bool basliyor(std::string_view s, std::string_view on) { return s.substr(0, on.size()) == on; }

// Strips blanks and tabs at the front, and blanks, tabs and CR at the end, so header lines split
// on LF lose their CR.
std::string_view kirp(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A fraction truncated toward zero, held inside the range of a result number.
std::int64_t tamKisim(double x) {
  // The bound stays below 2^63, so the cast cannot overflow. Example: 2.7 gives 2, -2.7 gives -2,
  // and 1e20 gives 9e18.
  constexpr double sinir = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(std::trunc(x), -sinir, sinir));
}

// ---- HTTP-date ----

// Reads exactly `n` digits at `i`.
bool rakamlar(std::string_view s, std::size_t& i, std::size_t n, int& deger) {
  // Fails without moving i when the text runs out or a non-digit appears; deger may then hold a
  // partial value.
  if (i + n > s.size()) return false;
  deger = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    deger = deger * 10 + (c - '0');
  }
  i += n;
  return true;
}

bool sabit(std::string_view s, std::size_t& i, std::string_view beklenen) {
  // i only ever advances by matched lengths, so it never passes s.size() and substr cannot throw.
  if (s.substr(i, beklenen.size()) != beklenen) return false;
  i += beklenen.size();
  return true;
}

// One of the names at `i`; its index.
template <std::size_t N>
bool adlardan(std::string_view s, std::size_t& i, const std::array<std::string_view, N>& adlar, int& sira) {
  // The names within each table share no prefix, so the first match is the only one.
  for (std::size_t k = 0; k < N; ++k) {
    if (s.substr(i, adlar[k].size()) == adlar[k]) {
      i += adlar[k].size();
      sira = static_cast<int>(k);
      return true;
    }
  }
  return false;
}

constexpr std::array<std::string_view, 7> kKisaGunler = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kUzunGunler = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                         "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kAylar = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Tarih {
  int yil = 0, ay = 0, gun = 0, saat = 0, dakika = 0, saniye = 0;
};

bool saatOku(std::string_view s, std::size_t& i, Tarih& t) {
  return rakamlar(s, i, 2, t.saat) && sabit(s, i, ":") && rakamlar(s, i, 2, t.dakika) && sabit(s, i, ":") &&
         rakamlar(s, i, 2, t.saniye);
}

std::optional<DuvarSaati::time_point> zamanYap(const Tarih& t) {
  // Catches only what year_month_day cannot: for example, 31 February passes here but fails
  // gun.ok() below.
  if (t.ay < 1 || t.ay > 12 || t.gun < 1 || t.saat > 23 || t.dakika > 59 || t.saniye > 59) return std::nullopt;
  const std::chrono::year_month_day gun{std::chrono::year(t.yil), std::chrono::month(static_cast<unsigned>(t.ay)),
                                        std::chrono::day(static_cast<unsigned>(t.gun))};
  if (!gun.ok()) return std::nullopt;
  // The result is in UTC: the date's sys_days plus the time of day.
  return std::chrono::sys_days(gun) + std::chrono::hours(t.saat) + std::chrono::minutes(t.dakika) +
         std::chrono::seconds(t.saniye);
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<DuvarSaati::time_point> imfTarihi(std::string_view s) {
  std::size_t i = 0;
  Tarih t;
  int gunAdi = 0;
  if (!adlardan(s, i, kKisaGunler, gunAdi) || !sabit(s, i, ", ") || !rakamlar(s, i, 2, t.gun) || !sabit(s, i, " ") ||
      !adlardan(s, i, kAylar, t.ay) || !sabit(s, i, " ") || !rakamlar(s, i, 4, t.yil) || !sabit(s, i, " ") ||
      !saatOku(s, i, t) || !sabit(s, i, " GMT") || i != s.size()) {
    return std::nullopt;
  }
  // adlardan gives a 0-based month index, and zamanYap wants 1 to 12.
  ++t.ay;
  return zamanYap(t);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year of 69..99 is in the 1900s, else the 2000s.
std::optional<DuvarSaati::time_point> rfc850Tarihi(std::string_view s) {
  std::size_t i = 0;
  Tarih t;
  int gunAdi = 0;
  if (!adlardan(s, i, kUzunGunler, gunAdi) || !sabit(s, i, ", ") || !rakamlar(s, i, 2, t.gun) || !sabit(s, i, "-") ||
      !adlardan(s, i, kAylar, t.ay) || !sabit(s, i, "-") || !rakamlar(s, i, 2, t.yil) || !sabit(s, i, " ") ||
      !saatOku(s, i, t) || !sabit(s, i, " GMT") || i != s.size()) {
    return std::nullopt;
  }
  ++t.ay;
  // Example: 94 gives 1994, 05 gives 2005, and 68 gives 2068.
  t.yil += t.yil >= 69 ? 1900 : 2000;
  return zamanYap(t);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<DuvarSaati::time_point> asctimeTarihi(std::string_view s) {
  std::size_t i = 0;
  Tarih t;
  int gunAdi = 0;
  if (!adlardan(s, i, kKisaGunler, gunAdi) || !sabit(s, i, " ") || !adlardan(s, i, kAylar, t.ay) ||
      !sabit(s, i, " ")) {
    return std::nullopt;
  }
  // The day is padded with a blank or a zero, or not at all.
  sabit(s, i, " ");
  // Two digits are tried before one. For "Nov  6 08", the two-digit read fails on the blank after
  // 6 without moving i, and the one-digit read takes 6.
  if (!rakamlar(s, i, 2, t.gun) && !rakamlar(s, i, 1, t.gun)) return std::nullopt;
  if (!sabit(s, i, " ") || !saatOku(s, i, t) || !sabit(s, i, " ") || !rakamlar(s, i, 4, t.yil) || i != s.size()) {
    return std::nullopt;
  }
  ++t.ay;
  return zamanYap(t);
}

// ---- the answer ----

// The status line and headers of an answer's head (without the blank line).
struct YanitBasi {
  int durum = 0;
  std::optional<std::string> tarih;     // the first Date header
  std::optional<std::size_t> uzunluk;   // Content-Length, when valid
};

// Gets the head up to the last header's line end; header lines without a colon are skipped.
std::optional<YanitBasi> basiCoz(std::string_view bas) {
  YanitBasi y;
  std::size_t satirSonu = bas.find('\n');
  const std::string_view durumSatiri = kirp(bas.substr(0, satirSonu));
  // "HTTP/1.1 404 Not Found": a version, then exactly three digits.
  if (!basliyor(durumSatiri, "HTTP/")) return std::nullopt;
  const std::size_t bosluk = durumSatiri.find(' ');
  if (bosluk == std::string_view::npos) return std::nullopt;
  const std::string_view kod = durumSatiri.substr(bosluk + 1, 3);
  // The status must be exactly three characters followed by a blank or the end of the line, so
  // "2000" is rejected.
  if (kod.size() != 3 || (durumSatiri.size() > bosluk + 4 && durumSatiri[bosluk + 4] != ' ')) return std::nullopt;
  for (char c : kod) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  y.durum = (kod[0] - '0') * 100 + (kod[1] - '0') * 10 + (kod[2] - '0');
  // Codes 000 to 099 are rejected; 100 to 999 pass.
  if (y.durum < 100) return std::nullopt;
  while (satirSonu != std::string_view::npos) {
    const std::size_t bas0 = satirSonu + 1;
    satirSonu = bas.find('\n', bas0);
    const std::string_view satir = bas.substr(bas0, satirSonu == std::string_view::npos ? bas.npos : satirSonu - bas0);
    const std::size_t ikiNokta = satir.find(':');
    if (ikiNokta == std::string_view::npos) continue;
    const std::string ad = kucuk(kirp(satir.substr(0, ikiNokta)));
    const std::string_view deger = kirp(satir.substr(ikiNokta + 1));
    // Only the first Date header is kept.
    if (ad == "date" && !y.tarih) y.tarih = std::string(deger);
    // Under 19 digits keeps the value below 10^18, so stoull cannot overflow; a later valid
    // Content-Length replaces an earlier one.
    if (ad == "content-length" && !deger.empty() && deger.size() < 19 &&
        std::all_of(deger.begin(), deger.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      y.uzunluk = static_cast<std::size_t>(std::stoull(std::string(deger)));
    }
  }
  return y;
}

// ---- the browser ----

struct TarayiciKurali {
  std::string_view on;  // the ProgId begins with it (or, with `icinde`, contains it)
  bool icinde;
  std::string_view ad;
};

// Windows ProgIds of the https association, first hit wins.
constexpr std::array<TarayiciKurali, 11> kProgIdTablosu = {{
    {"chromehtml", false, "Google Chrome"},
    {"msedgehtm", false, "Microsoft Edge"},
    {"microsoftedge", true, "Microsoft Edge"},
    {"firefoxurl", false, "Mozilla Firefox"},
    {"bravehtml", false, "Brave"},
    {"operastable", false, "Opera"},
    {"opera", false, "Opera"},
    {"yandexhtml", false, "Yandex"},
    {"yandex", false, "Yandex"},
    {"ie.http", false, "Internet Explorer"},
    {"ie.assocfile", false, "Internet Explorer"},
}};

// Desktop-file IDs of the same browsers on Linux (packages, Flatpak and Snap names alike).
constexpr std::array<TarayiciKurali, 7> kMasaustuTablosu = {{
    {"google-chrome", true, "Google Chrome"},
    {"microsoft-edge", true, "Microsoft Edge"},
    {"firefox", true, "Mozilla Firefox"},
    {"brave", true, "Brave"},
    {"opera", true, "Opera"},
    {"yandex", true, "Yandex"},
    {"chromium", true, "Chromium"},
}};

// Compared against the lower-cased ID. The first rule in table order wins, so a longer prefix such
// as "operastable" must come before a shorter one it shares a start with.
template <std::size_t N>
std::string tablodanAd(const std::array<TarayiciKurali, N>& tablo, const std::string& kimlik) {
  for (const auto& k : tablo) {
    if (k.icinde ? kimlik.find(k.on) != std::string::npos : basliyor(kimlik, k.on)) return std::string(k.ad);
  }
  return {};
}

// yerelMakine picks the machine-wide registry hive instead of the user's; anahtar and ad name the
// key and the value that are read.
struct SurumKaynagi {
  std::string_view tarayici;
  bool yerelMakine;
  std::string_view anahtar;
  std::string_view ad;
};

// Where each browser records its version, in the order asked.
constexpr std::array<SurumKaynagi, 7> kSurumKaynaklari = {{
    {"Brave", false, "Software\\BraveSoftware\\Brave-Browser\\BLBeacon", "version"},
    {"Google Chrome", false, "Software\\Google\\Chrome\\BLBeacon", "version"},
    {"Google Chrome", true, "SOFTWARE\\Google\\Chrome\\BLBeacon", "version"},
    {"Microsoft Edge", false, "Software\\Microsoft\\Edge\\BLBeacon", "version"},
    {"Microsoft Edge", true, "SOFTWARE\\WOW6432Node\\Microsoft\\Edge\\BLBeacon", "version"},
    {"Mozilla Firefox", true, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion"},
    {"Mozilla Firefox", false, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion"},
}};

// ---- the parameters and the record ----

struct Parametreler {
  std::string hedef;
  std::uint16_t port = kVarsayilanPort;
  std::string yol = "/";
};

// Missing or mistyped parameters keep the defaults: an empty target, port 443 and path "/". A path
// replaces the default only when it begins with a slash.
Parametreler parametreleriOku(const protokol::Harita& p) {
  Parametreler s;
  if (const auto it = p.find("hedef"); it != p.end() && it->second.Metin()) s.hedef = *it->second.Metin();
  if (const auto it = p.find("port"); it != p.end()) {
    const auto port = protokol::tamSayi(it->second);
    if (port && *port >= 1 && *port <= 65535) s.port = static_cast<std::uint16_t>(*port);
  }
  if (const auto it = p.find("yol"); it != p.end() && it->second.Metin() && basliyor(*it->second.Metin(), "/")) {
    s.yol = *it->second.Metin();
  }
  return s;
}

// Filled step by step; the fields of steps that were never reached keep their zero defaults.
struct Bulgular {
  bool dns = false, tcp = false, tls = false, gecerli = false;
  std::int64_t gunKaldi = 0, sapmaSn = 0;
  // The HTTP status, or 0 when no valid answer head was read.
  int durum = 0;
  std::string neden;
};

// The record is always Ok; how far the checks got shows in the flags and in neden.
protokol::Sonuc rapor(const protokol::Komut& komut, const Bulgular& b, const std::string& ip,
                      const std::string& tarayici) {
  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["dns_ok"] = b.dns;
  s.Alanlar["tcp_ok"] = b.tcp;
  s.Alanlar["tls_ok"] = b.tls;
  s.Alanlar["sertifika_gecerli"] = b.gecerli;
  s.Alanlar["sertifika_gun_kaldi"] = b.gunKaldi;
  s.Alanlar["http_durum"] = static_cast<std::int64_t>(b.durum);
  s.Alanlar["saat_sapma_sn"] = b.sapmaSn;
  s.Alanlar["yerel_ip"] = ip;
  s.Alanlar["tarayici"] = tarayici;
  s.Alanlar["neden"] = b.neden;
  std::string ozet = "web erişim tanısı: " + b.neden;
  if (!ip.empty()) ozet += " · ip " + ip;
  if (!tarayici.empty()) ozet += " · tarayıcı " + tarayici;
  s.Ozet = kisaltMetin(ozet);
  return s;
}

// Server errors take precedence: 503 means maintenance and any other 5xx is a server error. With a
// valid leaf certificate, 1 to 399 is reachable and 401 or 403 needs authorization. An invalid
// leaf is blamed on the clock first, then on expiry, then on the name.
std::string nedenSec(int durum, const SertifikaDurumu& sertifika, bool saatYanlis, DuvarSaati::time_point simdi) {
  if (durum == 503) return "sunucu_bakim";
  if (durum >= 500) return "sunucu_hatasi";
  if (sertifika.yaprakVar && sertifika.gecerli) {
    if (durum >= 1 && durum <= 399) return "erisilebilir";
    if (durum == 401 || durum == 403) return "yetki_gerekli";
  } else if (sertifika.yaprakVar) {
    if (saatYanlis) return "saat_yanlis";
    if (sertifika.bitis < simdi) return "sertifika_suresi_dolmus";
    if (!sertifika.adEslesir) return "sertifika_yanlis";
    return "sertifika_gecersiz";
  }
  // Example: a valid certificate with status 404 matches neither branch and ends here as
  // erisilebilir; with no status the result is bilinmiyor.
  return durum >= 1 ? "erisilebilir" : "bilinmiyor";
}

}  // namespace

// Tries the three HTTP-date forms in order; each must consume the whole string.
std::optional<DuvarSaati::time_point> HttpTarihiCoz(std::string_view metin) {
  if (auto t = imfTarihi(metin)) return t;
  if (auto t = rfc850Tarihi(metin)) return t;
  return asctimeTarihi(metin);
}

WebYaniti webIstek(const BaglamPtr& baglam, TlsBaglantisi& tls, const std::string& host, const std::string& yol,
                   platform::SonTarih son) {
  const std::string istek = "GET " + yol + " HTTP/1.1\r\nHost: " + host +
                            "\r\nUser-Agent: VelnorYorvel-Tani/1\r\nConnection: close\r\n\r\n";
  // A true result from Yaz is treated as failure and gives an empty answer with status 0. The
  // write uses the caller's deadline, while reading gets a fresh one.
  if (tls.Yaz(baglam, istek, son)) return {};

  const auto okumaSonu = platform::SonTarihSonra(kWebAdimSuresi);
  std::string gelen;
  std::array<std::uint8_t, 4096> tampon;
  std::size_t basSonu = std::string::npos;
  // Reads until a blank line ends the head; a closed connection or a failed read before that gives
  // status 0.
  while ((basSonu = gelen.find("\r\n\r\n")) == std::string::npos) {
    if (gelen.size() > kBaslikSiniri) return {};
    const auto n = tls.Oku(baglam, tampon, okumaSonu);
    if (!n || *n == 0) return {};
    gelen.append(reinterpret_cast<const char*>(tampon.data()), *n);
  }
  // The head passed on runs through the last header line's CRLF but excludes the blank line.
  const auto bas = basiCoz(std::string_view(gelen).substr(0, basSonu + 2));
  if (!bas) return {};

  // The body is drained and dropped, at most kGovdeSiniri bytes; how that ends does not matter.
  std::size_t kalan = std::min(bas->uzunluk.value_or(kGovdeSiniri), kGovdeSiniri);
  // Body bytes already read past the head count against what is left. Example: Content-Length 1000
  // with 300 body bytes already in gelen leaves 700 to drain; without Content-Length, up to 4096
  // are drained.
  kalan -= std::min(kalan, gelen.size() - (basSonu + 4));
  // 1xx, 204 and 304 answers carry no body, so nothing more is read for them.
  const bool govdesiz = bas->durum == 204 || bas->durum == 304 || (bas->durum >= 100 && bas->durum < 200);
  while (kalan > 0 && !govdesiz) {
    const auto n = tls.Oku(baglam, std::span(tampon).first(std::min(kalan, tampon.size())), okumaSonu);
    if (!n || *n == 0) break;
    kalan -= std::min(kalan, *n);
  }

  WebYaniti y;
  y.durum = bas->durum;
  // An unparseable Date leaves tarih empty, so the skew stays 0.
  if (bas->tarih) y.tarih = HttpTarihiCoz(*bas->tarih);
  return y;
}

std::string sertifikaAdi(std::string_view host) {
  // Drops one trailing dot from a fully qualified name, so "host." becomes "host".
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return std::string(host);
}

std::string tarayiciAdi(const TarayiciKimligi& kimlik) {
  const std::string k = kucuk(kimlik.deger);
  if (k.empty()) return {};
  return kimlik.tur == TarayiciKimligi::Tur::ProgId ? tablodanAd(kProgIdTablosu, k) : tablodanAd(kMasaustuTablosu, k);
}

// Keeps the first run of digits and dots, then trims dots from both ends. Example: "v120.0.1 beta"
// gives "120.0.1", and ".." gives an empty string.
std::string surumSuz(std::string_view surum) {
  std::string s;
  for (char c : surum) {
    if ((c >= '0' && c <= '9') || c == '.') {
      s += c;
    } else if (!s.empty()) {
      break;
    }
  }
  const auto bas = s.find_first_not_of('.');
  if (bas == std::string::npos) return {};
  return s.substr(bas, s.find_last_not_of('.') - bas + 1);
}

// Tries the browser's version sources in table order and keeps the first one that yields a
// version. Without a version the name stands alone, and an unknown browser gives an empty string.
std::string varsayilanTarayici(WebServisi& servis) {
  const std::string ad = tarayiciAdi(servis.Tarayici());
  if (ad.empty()) return {};
  std::string surum;
  for (const auto& k : kSurumKaynaklari) {
    if (k.tarayici != ad) continue;
    surum = surumSuz(servis.KayitMetni(k.yerelMakine, k.anahtar, k.ad));
    if (!surum.empty()) break;
  }
  return surum.empty() ? ad : ad + " " + surum;
}

protokol::Sonuc webErisimTani(Yurutucu& yurutucu, const BaglamPtr& baglam, const protokol::Komut& komut) {
  const auto servis = yurutucu.servisler().Al<WebServisi>();
  if (!servis) return hataliSonuc(komut, "desteklenmiyor");
  const Parametreler p = parametreleriOku(komut.Parametreler);
  const std::string ip = servis->YerelIP();
  const std::string tarayici = varsayilanTarayici(*servis);
  Bulgular b;

  const auto adresler = servis->Coz(baglam, p.hedef);
  if (!adresler || adresler->empty()) {
    b.neden = "dns_yok";
    return rapor(komut, b, ip, tarayici);
  }
  b.dns = true;
  // The network policy chooses among the resolved addresses; an empty result means none is
  // allowed, which is reported as ic_ag.
  const std::string adres = yurutucu.agPolitikasi().IzinliIP(*adresler);
  if (adres.empty()) {
    b.neden = "ic_ag";
    return rapor(komut, b, ip, tarayici);
  }
  auto tls = servis->Baglan(baglam, adres, p.port, kWebAdimSuresi);
  if (!tls) {
    b.neden = "baglanti_yok";
    return rapor(komut, b, ip, tarayici);
  }
  b.tcp = true;
  // The handshake and the request's write share one deadline.
  const auto elSikisSonu = platform::SonTarihSonra(kWebAdimSuresi);
  if ((*tls)->ElSikis(baglam, p.hedef, elSikisSonu)) {
    b.neden = "tls_yok";
    return rapor(komut, b, ip, tarayici);
  }
  b.tls = true;

  const auto simdi = servis->Simdi();
  const SertifikaDurumu sertifika = (*tls)->Sertifika(p.hedef, simdi);
  if (sertifika.yaprakVar) {
    // Days left as a fraction truncated toward zero, negative once the certificate has expired.
    // Example: 36 hours left gives 1, and 36 hours past gives -1.
    b.gunKaldi = tamKisim(std::chrono::duration<double, std::ratio<86400>>(sertifika.bitis - simdi).count());
    b.gecerli = sertifika.gecerli;
  }
  // Even when the request fails and the status is 0, a present but invalid certificate still
  // yields a specific reason through nedenSec.
  const WebYaniti yanit = webIstek(baglam, **tls, p.hedef, p.yol, elSikisSonu);
  b.durum = yanit.durum;
  // A positive skew means the local clock is ahead of the server's Date. Without a usable Date the
  // skew stays 0, so the clock never counts as wrong.
  if (yanit.tarih) b.sapmaSn = tamKisim(std::chrono::duration<double>(simdi - *yanit.tarih).count());
  const bool saatYanlis = b.sapmaSn > kSaatSiniriSn || b.sapmaSn < -kSaatSiniriSn;
  b.neden = nedenSec(b.durum, sertifika, saatYanlis, simdi);
  return rapor(komut, b, ip, tarayici);
}

namespace {

// Wraps the single record in the list form that the registry entry expects.
std::vector<protokol::Sonuc> webErisimTaniIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k) {
  return {webErisimTani(y, b, k)};
}

}  // namespace

// It dials like "ag_tani" and shares its quota, so that neither can be used to scan.
const KomutGirdisi webErisimTaniKomutu{&webErisimTaniIsle, &servisKur<WebServisi, &YerelWebServisi>, nullptr, true};

}  // namespace yorvel::komut
