/*
 * Runs the "proxy_hosts_tani" command. It asks the platform reader for the browser settings, the
 * WinHTTP value size and the hosts file's first bytes, and turns each into a state word ("acik",
 * "kapali", "var", "yok", "bilinmiyor", "aranmadi"). The hosts text is split into lines and parsed
 * here, counting entry lines and looking for the target. The target is normalised once by
 * proxyHostsTani before HostsTara compares it with normalised names. The state words fill the
 * result fields, and wtProxyTr maps them to the labels of the one-line summary.
 */
#include "komut/proxy_hosts_tani/proxy.h"

#include "komut/sonuc.h"
#include "protokol/katalog.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

// The size above which the stored WinHTTP settings name a proxy (a direct connection stores 12).
constexpr std::uint64_t kWinHttpDogrudanBoyu = 12;

// Newline is not in this set because HostsTara splits on '\n' first. A '\r' left inside a line
// separates fields.
bool bosluk(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// A value made only of white space counts as not set.
bool doluMetin(const std::optional<std::string>& m) { return m && !Kirp(*m).empty(); }

struct Tarayici {
  bool acik = false, sunucu = false, pac = false;
  std::string durum;
};

Tarayici wtProxyWinInetOku(ProxyHostsOkuyucu& okuyucu) {
  const auto ayar = okuyucu.TarayiciVekili();
  // If the whole settings place fails, every part is unknown. An error in the ProxyEnable reading
  // alone still lets the server and PAC be reported below.
  if (!ayar) return {false, false, false, "bilinmiyor"};
  Tarayici t;
  if (!ayar->etkin) {
    t.durum = "bilinmiyor";
  } else {
    // An absent ProxyEnable value reads as 0 and gives "kapali". Any non-zero number, for example
    // 1, gives "acik".
    t.acik = ayar->etkin->value_or(0) != 0;
    t.durum = t.acik ? "acik" : "kapali";
  }
  t.sunucu = doluMetin(ayar->sunucu);
  t.pac = doluMetin(ayar->pacAdresi);
  return t;
}

struct WinHttp {
  bool var = false;
  std::uint64_t bayt = 0;
  std::string durum;
};

// There are three outcomes. An error gives "bilinmiyor", and an absent value gives "yok" with bayt
// 0. A present size is compared with kWinHttpDogrudanBoyu: 12 bytes gives "yok", 40 bytes gives
// "var" with bayt 40.
WinHttp wtProxyWinHttpOku(ProxyHostsOkuyucu& okuyucu) {
  const auto boy = okuyucu.WinHttpBoyu();
  if (!boy) return {false, 0, "bilinmiyor"};
  if (!*boy) return {false, 0, "yok"};
  const bool var = **boy > kWinHttpDogrudanBoyu;
  return {var, **boy, var ? "var" : "yok"};
}

// One line of the hosts file: an entry line counts; its names after the address are compared.
void satirTara(std::string_view satir, std::string_view hedef, HostsTarama& t) {
  if (const auto diyez = satir.find('#'); diyez != std::string_view::npos) satir = satir.substr(0, diyez);
  std::size_t alan = 0;
  std::size_t i = 0;
  while (i < satir.size()) {
    while (i < satir.size() && bosluk(satir[i])) ++i;
    if (i == satir.size()) break;
    const std::size_t bas = i;
    while (i < satir.size() && !bosluk(satir[i])) ++i;
    ++alan;
    if (alan == 2) ++t.kayit;
    // The first field is the address and is never compared.
    if (alan >= 2 && !hedef.empty() && !t.bulundu &&
        wtProxyHedefNormal(satir.substr(bas, i - bas)) == hedef) {
      // Once found, later entry lines are still counted, but no more comparisons are made.
      t.bulundu = true;
    }
    if (alan >= 2 && (hedef.empty() || t.bulundu)) break;  // nothing more to learn from this line
  }
}

}  // namespace

// Only A–Z are lowered, so the other bytes of a UTF-8 name pass unchanged. " Example.COM. "
// becomes "example.com", and "a.." becomes "a." because one dot is removed.
std::string wtProxyHedefNormal(std::string_view metin) {
  std::string s(Kirp(metin));
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

HostsTarama HostsTara(const HostsIcerigi& icerik, std::string_view hedef) {
  HostsTarama t;
  // A file larger than the limit makes the scan partial from the start, even when the target is
  // found.
  t.kismi = icerik.dahaBuyuk;
  const std::string_view veri = icerik.veri;
  std::size_t satirSayisi = 0;
  std::size_t bas = 0;
  while (bas < veri.size()) {
    const auto son = veri.find('\n', bas);
    // The last piece without a '\n' is still a line. A text ending in '\n' adds no empty line,
    // because bas reaches veri.size().
    const std::size_t bitis = son == std::string_view::npos ? veri.size() : son;
    std::string_view satir = veri.substr(bas, bitis - bas);
    bas = son == std::string_view::npos ? veri.size() : son + 1;
    if (satir.size() > kHostsSatirBoyu) {  // longer than the line buffer: reading stops
      t.kismi = true;
      return t;
    }
    // The scan stops at the 20001st line with what it has counted so far. A target already found
    // stays found.
    if (++satirSayisi > kHostsSatirSiniri) {
      t.kismi = true;
      return t;
    }
    // The length check above counts the '\r', as kHostsSatirBoyu is defined. The '\r' is only
    // removed here, before the fields are parsed.
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    satirTara(satir, hedef, t);
  }
  // A read error is recorded only after every received line has been scanned. The counts already
  // made stay.
  if (icerik.okumaHatasi) t.kismi = true;
  return t;
}

std::string_view wtProxyTr(std::string_view kelime) {
  if (kelime == "acik") return "açık";
  if (kelime == "kapali") return "kapalı";
  if (kelime == "var") return "var";
  if (kelime == "yok") return "yok";
  return "bilinmiyor";
}

protokol::Sonuc proxyHostsTani(ProxyHostsOkuyucu& okuyucu, const protokol::Komut& komut) {
  const Tarayici tarayici = wtProxyWinInetOku(okuyucu);
  const WinHttp winHttp = wtProxyWinHttpOku(okuyucu);
  const std::string hedef = wtProxyHedefNormal(protokol::ProxyHostsHedef(komut.Parametreler));

  const auto hosts = okuyucu.Hosts(kHostsBaytSiniri);
  // With no hosts content the scan stays at its defaults: 0 entries, not found, not partial.
  const HostsTarama tarama = hosts ? HostsTara(*hosts, hedef) : HostsTarama{};
  std::string hedefDurumu;
  // The order matters. With no target nothing is searched, whatever the hosts reading did. A
  // target found in a partial scan is "var", but a target missing from a partial scan cannot prove
  // "yok".
  if (hedef.empty()) {
    hedefDurumu = "aranmadi";
  } else if (!hosts) {
    hedefDurumu = "bilinmiyor";
  } else if (tarama.bulundu) {
    hedefDurumu = "var";
  } else {
    hedefDurumu = tarama.kismi ? "bilinmiyor" : "yok";
  }

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["proxy_acik"] = tarayici.acik;
  s.Alanlar["proxy_tanimli"] = tarayici.sunucu;
  s.Alanlar["proxy_durum"] = tarayici.durum;
  s.Alanlar["pac_var"] = tarayici.pac;
  s.Alanlar["winhttp_proxy_var"] = winHttp.var;
  s.Alanlar["winhttp_durum"] = winHttp.durum;
  s.Alanlar["winhttp_bayt"] = static_cast<std::int64_t>(winHttp.bayt);
  s.Alanlar["hosts_okundu"] = hosts.Tamam();
  s.Alanlar["hosts_satir"] = tarama.kayit;
  s.Alanlar["hedef_hosts_ta"] = tarama.bulundu && hosts.Tamam();
  s.Alanlar["hedef_hosts_durumu"] = hedefDurumu;

  // wtProxyOzet
  std::string ozet = "Vekil (tarayıcı): " + std::string(wtProxyTr(tarayici.durum));
  if (tarayici.sunucu) ozet += " · vekil adresi tanımlı";
  if (tarayici.pac) ozet += " · otomatik yapılandırma (PAC) tanımlı";
  ozet += " · WinHTTP vekili: " + std::string(wtProxyTr(winHttp.durum));
  // These branches mirror the fields: unreadable, partial with the count of the part examined, or
  // the full count.
  if (!hosts) {
    ozet += " · hosts okunamadı";
  } else if (tarama.kismi) {
    ozet += " · hosts kısmen okundu (" + std::to_string(tarama.kayit) + " kayıt)";
  } else {
    ozet += " · hosts " + std::to_string(tarama.kayit) + " kayıt";
  }
  if (hedefDurumu != "aranmadi") ozet += " · hedef için hosts kaydı: " + std::string(wtProxyTr(hedefDurumu));
  s.Ozet = kisaltMetin(ozet);
  return s;
}

// The registry entry pairs proxyHostsTani with ProxyHostsOkuyucu as its reader type and
// YerelProxyHostsOkuyucu as the factory of that reader.
const KomutGirdisi proxyHostsTaniKomutu{&servisleIsle<ProxyHostsOkuyucu, &proxyHostsTani>,
                                        &servisKur<ProxyHostsOkuyucu, &YerelProxyHostsOkuyucu>};

}  // namespace yorvel::komut
