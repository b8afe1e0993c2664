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

#include "protokol/base64.h"
#include "relay/depo/dosya.h"
#include "relay/cekirdek/json.h"

namespace yorvel::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

Beklenen<ApiYaniti> ApiIstemcisi::Iste(std::string_view yontem, std::string_view yol, std::string govde) const {
  std::string_view a = adres_;
  if (a.substr(0, 7) != "http://") return Hata::Yeni("operatör: API adresi http:// ile başlamalı: " + adres_);
  a.remove_prefix(7);
  a = a.substr(0, a.find('/'));
  auto iki = a.rfind(':');
  if (iki == std::string_view::npos) return Hata::Yeni("operatör: API adresinde port yok: " + adres_);
  std::string host(a.substr(0, iki)), port(a.substr(iki + 1));
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  try {
    asio::io_context io;
    asio::ip::tcp::resolver cozucu(io);
    beast::tcp_stream akis(io);
    akis.connect(cozucu.resolve(host, port));
    http::request<http::string_body> istek{http::string_to_verb(std::string(yontem)), std::string(yol), 11};
    istek.set(http::field::host, std::string(a));
    istek.set(http::field::authorization, "Bearer " + jeton_);
    if (!govde.empty()) istek.set(http::field::content_type, "application/json");
    istek.body() = std::move(govde);
    istek.prepare_payload();
    http::write(akis, istek);
    beast::flat_buffer tampon;
    http::response_parser<http::string_body> ayristirici;
    ayristirici.body_limit(256u << 20);
    http::read(akis, tampon, ayristirici);
    beast::error_code ec;
    akis.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    return ApiYaniti{static_cast<int>(ayristirici.get().result_int()), ayristirici.get().body()};
  } catch (const std::exception& e) {
    return Hata::Yeni("operatör: " + adres_ + " ile konuşulamadı: " + e.what());
  }
}

std::string AnahtarDeger(std::string_view anahtar, std::string_view deger) {
  bool tirnak = deger.empty();
  for (unsigned char c : deger) {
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
  for (char c : s) t += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return t.substr(0, 64);
}

}  // namespace

Beklenen<std::string> OlaySatiri(std::string_view olayJson, const std::string& klasor) {
  rapidjson::Document d;
  if (Hata h = JsonOku(olayJson, d)) return h;
  if (!d.IsObject()) return Hata::Yeni("operatör: olay bir JSON nesnesi değil");
  std::string tur = metin(d, "tur");
  std::string satir = metin(d, "zaman") + " " + (tur.empty() ? "?" : tur);
  ekle(satir, "kod", metin(d, "kod"));
  ekle(satir, "oturum", metin(d, "oturum"));
  ekle(satir, "neden", metin(d, "neden"));
  const rapidjson::Value bos;
  const rapidjson::Value* m = Uye(d, "mesaj");
  const rapidjson::Value& mesaj = m != nullptr ? *m : bos;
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
    if (!veri.empty()) {
      std::string no = metin(mesaj, "ekran_no"), sayi = metin(mesaj, "ekran_sayisi");
      ekle(satir, "ekran", no + "/" + sayi);
      auto png = protokol::Base64Coz(veri);
      if (!png) return Hata::Sar("operatör: ekran görüntüsü çözülemedi: ", png.hata());
      std::string yol = YolBirlestir(klasor, "ekran-" + dosyaAdiParcasi(metin(d, "oturum")) + "-" +
                                                 dosyaAdiParcasi(metin(mesaj, "komut_id")) + "-" +
                                                 dosyaAdiParcasi(no) + ".png");
      std::string_view veriMetni(reinterpret_cast<const char*>(png->data()), png->size());
      if (Hata h = DosyaYazAtomik(yol, veriMetni, 0600)) return h;
      ekle(satir, "png", yol);
    }
  }
  return satir;
}

}  // namespace yorvel::relay
