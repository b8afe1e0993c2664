/*
 * Holds the command-line client's pieces. ApiIstemcisi::Iste parses its address, opens one
 * connection per call, sends one request with the bearer token and reads the whole answer before
 * closing. JetonDosyasiOku reads the personal token only from a regular file that only its owner
 * may use. OlaySatiri turns one JSON event of the stream into a single key=value line, writing any
 * screenshot to a PNG file; AnahtarDeger quotes each value and ekle leaves empty values off the
 * line.
 */
#include "relay/api/operator_istemci.h"

#include <cctype>
#include <cstdio>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "protokol/base64.h"
#include "platform/dosya_linux.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "relay/depo/veri_dizini.h"
#include "relay/cekirdek/json.h"

namespace yorvel::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;

namespace {

// One request and its answer over a connected stream, plain or TLS.
template <typename Akis>
ApiYaniti konus(Akis& akis, http::request<http::string_body>& istek) {
  http::write(akis, istek);
  beast::flat_buffer tampon;
  http::response_parser<http::string_body> ayristirici;
  // Answers up to 256 MiB are read; a larger body makes http::read throw, and Iste turns that into
  // an error.
  ayristirici.body_limit(256u << 20);
  http::read(akis, tampon, ayristirici);
  return ApiYaniti{static_cast<int>(ayristirici.get().result_int()), ayristirici.get().body()};
}

}  // namespace

Beklenen<ApiYaniti> ApiIstemcisi::Iste(std::string_view yontem, std::string_view yol, std::string govde) const {
  std::string_view a = adres_;
  const bool tls = a.substr(0, 8) == "https://";
  if (!tls && a.substr(0, 7) != "http://") {
    return Hata::Yeni("operatör: API adresi http:// ya da https:// ile başlamalı: " + adres_);
  }
  a.remove_prefix(tls ? 8 : 7);
  a = a.substr(0, a.find('/'));
  // rfind takes the last colon, so the colons inside a bracketed IPv6 host stay with the host.
  auto iki = a.rfind(':');
  if (iki == std::string_view::npos) return Hata::Yeni("operatör: API adresinde port yok: " + adres_);
  std::string host(a.substr(0, iki)), port(a.substr(iki + 1));
  // Only the first and last characters are dropped, so "[::1]" becomes "::1" for the resolver.
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  try {
    asio::io_context io;
    asio::ip::tcp::resolver cozucu(io);
    http::request<http::string_body> istek{http::string_to_verb(std::string(yontem)), std::string(yol), 11};
    // The Host header keeps the address as written, brackets and port included.
    istek.set(http::field::host, std::string(a));
    istek.set(http::field::authorization, "Bearer " + jeton_);
    if (!govde.empty()) istek.set(http::field::content_type, "application/json");
    istek.body() = std::move(govde);
    istek.prepare_payload();
    if (!tls) {
      beast::tcp_stream akis(io);
      akis.connect(cozucu.resolve(host, port));
      ApiYaniti y = konus(akis, istek);
      beast::error_code ec;
      // Errors while closing are ignored: the answer has already been read in full.
      akis.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
      return y;
    }
    ssl::context baglam(ssl::context::tls_client);
    baglam.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    if (ca_.empty()) {
      // Without ca_ the system's trusted authorities are used; with it, only the authorities in
      // that PEM file.
      baglam.set_default_verify_paths();
    } else {
      baglam.load_verify_file(ca_);
    }
    baglam.set_verify_mode(ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> akis(io, baglam);
    // Adds a check that the certificate names host, on top of the chain check that verify_peer
    // turns on.
    akis.set_verify_callback(ssl::host_name_verification(host));
    // Sends host as the TLS server name, so a server with several certificates can choose the one
    // for it.
    if (!SSL_set_tlsext_host_name(akis.native_handle(), host.c_str())) {
      return Hata::Yeni("operatör: TLS ad bildirimi ayarlanamadı: " + host);
    }
    beast::get_lowest_layer(akis).connect(cozucu.resolve(host, port));
    akis.handshake(ssl::stream_base::client);
    ApiYaniti y = konus(akis, istek);
    beast::error_code ec;
    // TLS close errors are ignored for the same reason as on the plain path.
    akis.shutdown(ec);
    return y;
  } catch (const std::exception& e) {
    return Hata::Yeni("operatör: " + adres_ + " ile konuşulamadı: " + e.what());
  }
}

Beklenen<std::string> JetonDosyasiOku(const std::string& yol) {
  // O_NOFOLLOW refuses a symbolic link as the last path part, so the checks below apply to the
  // file itself.
  platform::Fd fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return Hata::Sar("operatör: jeton dosyası açılamadı: ", platform::SistemHatasi(yol, errno));
  struct stat st {};
  if (::fstat(fd.Al(), &st) != 0 || !S_ISREG(st.st_mode)) return Hata::Yeni("operatör: jeton dosyası okunamadı: " + yol);
  // Any group or other permission bit refuses the file, whether read, write or execute: 0640 and
  // 0601 both fail, 0600 and 0400 pass.
  if ((st.st_mode & 077) != 0) {
    return Hata::Yeni("operatör: jeton dosyasını sahibinden başkası okuyabiliyor ya da değiştirebiliyor (chmod 600 " +
                      yol + ")");
  }
  // The 4096 limit is passed to TumunuOku, and its ErrDosyaBuyuk error becomes the "too big"
  // message.
  auto icerik = platform::TumunuOku(fd.Al(), yol, 4096);
  if (!icerik) {
    if (icerik.hata().Iceriyor(platform::ErrDosyaBuyuk())) return Hata::Yeni("operatör: jeton dosyası çok büyük: " + yol);
    return Hata::Sar("operatör: jeton dosyası okunamadı: ", icerik.hata());
  }
  // Only the first line counts, and a trailing CR is removed, so a file saved with CRLF line ends
  // gives the same token.
  std::string jeton = icerik->substr(0, icerik->find('\n'));
  if (!jeton.empty() && jeton.back() == '\r') jeton.pop_back();
  if (jeton.empty()) return Hata::Yeni("operatör: jeton dosyası boş: " + yol);
  return jeton;
}

std::string AnahtarDeger(std::string_view anahtar, std::string_view deger) {
  // An empty value is quoted, so it reads as key="" rather than a bare key=.
  bool tirnak = deger.empty();
  for (unsigned char c : deger) {
    // Bytes up to the space, '=', '"' and DEL force quoting; a backslash alone does not, but
    // inside quotes it is escaped.
    if (c <= ' ' || c == '=' || c == '"' || c == 0x7f) tirnak = true;
  }
  std::string s(anahtar);
  s += '=';
  if (!tirnak) return s + std::string(deger);
  s += '"';
  for (unsigned char c : deger) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c == '\n') {
      s += "\\n";
    } else if (c < ' ' || c == 0x7f) {
      char k[8];
      std::snprintf(k, sizeof k, "\\x%02x", c);
      s += k;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + '"';
}

namespace {

// A member that is not text is written back as compact JSON, so 30 becomes "30", true becomes
// "true" and an object becomes its JSON text.
std::string metin(const rapidjson::Value& v, const char* ad) {
  const rapidjson::Value* u = Uye(v, ad);
  if (u == nullptr) return {};
  if (u->IsString()) return std::string(u->GetString(), u->GetStringLength());
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  u->Accept(w);
  return std::string(b.GetString(), b.GetSize());
}

// A list of texts joined by commas ("a,b").
std::string liste(const rapidjson::Value& v, const char* ad) {
  std::string s;
  const rapidjson::Value* u = Uye(v, ad);
  // Elements that are not text are skipped: ["a",1,"b"] gives "a,b".
  if (u == nullptr || !u->IsArray()) return s;
  for (const auto& e : u->GetArray()) {
    if (e.IsString()) s += (s.empty() ? "" : ",") + std::string(e.GetString(), e.GetStringLength());
  }
  return s;
}

void ekle(std::string& satir, std::string_view anahtar, const std::string& deger) {
  if (deger.empty()) return;
  satir += ' ';
  satir += AnahtarDeger(anahtar, deger);
}

// Only identifier characters go into a file name made from the relay's values.
std::string dosyaAdiParcasi(const std::string& s) {
  std::string t;
  // Example: "ab/../c" becomes "ab____c"; the result is then cut to 64 characters.
  for (char c : s) t += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return t.substr(0, 64);
}

}  // namespace

Beklenen<std::string> OlaySatiri(std::string_view olayJson, const std::string& klasor) {
  rapidjson::Document d;
  if (Hata h = JsonOku(olayJson, d)) return h;
  if (!d.IsObject()) return Hata::Yeni("operatör: olay bir JSON nesnesi değil");
  std::string tur = metin(d, "tur");
  // A missing time leaves the line starting with a space; a missing kind shows as "?".
  std::string satir = metin(d, "zaman") + " " + (tur.empty() ? "?" : tur);
  ekle(satir, "kod", metin(d, "kod"));
  ekle(satir, "oturum", metin(d, "oturum"));
  ekle(satir, "neden", metin(d, "neden"));
  // A missing mesaj is replaced by a null value, so the calls below always have a value to pass.
  const rapidjson::Value bos;
  const rapidjson::Value* m = Uye(d, "mesaj");
  const rapidjson::Value& mesaj = m != nullptr ? *m : bos;
  // Only these four kinds add fields from mesaj; any other kind gets just the common fields.
  if (tur == "istek") {
    ekle(satir, "komutlar", liste(mesaj, "komutlar"));
    ekle(satir, "sure", metin(mesaj, "zaman_asimi_sn"));
    ekle(satir, "metin", metin(mesaj, "metin"));
  } else if (tur == "karar") {
    ekle(satir, "onay", metin(mesaj, "onay"));
    ekle(satir, "karar_neden", metin(mesaj, "neden"));
  } else if (tur == "komut") {
    ekle(satir, "komut_id", metin(mesaj, "komut_id"));
    ekle(satir, "komut", metin(mesaj, "komut"));
    ekle(satir, "parametreler", metin(mesaj, "parametreler"));
  } else if (tur == "sonuc") {
    ekle(satir, "komut_id", metin(mesaj, "komut_id"));
    ekle(satir, "ok", metin(mesaj, "ok"));
    ekle(satir, "hata", metin(mesaj, "hata"));
    ekle(satir, "ozet", metin(mesaj, "ozet"));
    ekle(satir, "alanlar", metin(mesaj, "alanlar"));
    std::string veri = metin(mesaj, "veri_b64");
    // Only a result that carries veri_b64 writes a file; the screen field is "no/sayi", for
    // example "1/2".
    if (!veri.empty()) {
      std::string no = metin(mesaj, "ekran_no"), sayi = metin(mesaj, "ekran_sayisi");
      ekle(satir, "ekran", no + "/" + sayi);
      auto png = protokol::Base64Coz(veri);
      if (!png) return Hata::Sar("operatör: ekran görüntüsü çözülemedi: ", png.hata());
      // Example: session "s1", command "k/2" and screen "1" give "ekran-s1-k_2-1.png" in klasor.
      std::string yol = YolBirlestir(klasor, "ekran-" + dosyaAdiParcasi(metin(d, "oturum")) + "-" +
                                                 dosyaAdiParcasi(metin(mesaj, "komut_id")) + "-" +
                                                 dosyaAdiParcasi(no) + ".png");
      std::string_view veriMetni(reinterpret_cast<const char*>(png->data()), png->size());
      // Written in one atomic step with mode 0600; a failed write returns an error in place of the
      // line.
      if (Hata h = DosyaYazAtomik(yol, veriMetni, 0600)) return h;
      ekle(satir, "png", yol);
    }
  }
  return satir;
}

}  // namespace yorvel::relay
