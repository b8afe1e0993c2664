/*
 * Checks how proxyHostsTani turns the three readings of a ProxyHostsOkuyucu into result fields and
 * a summary line: the browser proxy setting, the size of the WinHTTP value, and the hosts text. A
 * fake reader supplies the readings, and each case overrides only some of them. Every case starts
 * from the fields of temelAlanlar and lists only the keys it changes, so any change to another key
 * fails. HostsTara is then tested on its own for counting entries, matching a target and marking a
 * partial scan, with the line and byte limits exercised directly.
 */
#include "komut/proxy_hosts_tani/proxy.h"

#include <gtest/gtest.h>

#include <functional>

#include "sahte.h"

namespace yorvel::komut {
namespace {

using protokol::Harita;
using test::KomutYap;
using test::Okunamadi;

// Returns whatever a case stored, and records the byte limit the command passes to Hosts so the
// table test can check it.
struct SahteProxyHosts final : ProxyHostsOkuyucu {
  Beklenen<TarayiciVekilAyari> tarayici = TarayiciVekilAyari{};
  Beklenen<std::optional<std::uint64_t>> winHttp = std::optional<std::uint64_t>(12);
  Beklenen<HostsIcerigi> hosts = HostsIcerigi{"127.0.0.1 localhost\n::1 localhost ip6-localhost\n"};
  // Stays zero if Hosts is never called.
  std::size_t sorulanSinir = 0;

  Beklenen<TarayiciVekilAyari> TarayiciVekili() override { return tarayici; }
  Beklenen<std::optional<std::uint64_t>> WinHttpBoyu() override { return winHttp; }
  Beklenen<HostsIcerigi> Hosts(std::size_t sinir) override {
    sorulanSinir = sinir;
    return hosts;
  }
};

// etkin is a Beklenen so that a case can make the enable value itself unreadable while the rest of
// the setting is present.
TarayiciVekilAyari vekil(Beklenen<std::optional<std::uint64_t>> etkin, std::optional<std::string> sunucu,
                         std::optional<std::string> pac = std::nullopt) {
  return {std::move(etkin), std::move(sunucu), std::move(pac)};
}

// Every key with the values of a machine without a proxy, a direct WinHTTP and two hosts entries.
Harita temelAlanlar() {
  // The WinHTTP value of 12 bytes counts as no proxy, and the default hosts text has two entry
  // lines.
  return {{"proxy_acik", false},        {"proxy_tanimli", false},   {"proxy_durum", "kapali"},
          {"pac_var", false},           {"winhttp_proxy_var", false}, {"winhttp_durum", "yok"},
          {"winhttp_bayt", 12},         {"hosts_okundu", true},     {"hosts_satir", 2},
          {"hedef_hosts_ta", false},    {"hedef_hosts_durumu", "aranmadi"}};
}

TEST(ProxyHostsTani, KaynaklarVeOzet) {
  // Read together, the cases show several rules. A blank PAC counts as none. A WinHTTP value
  // counts as a proxy only above 12 bytes. A missing WinHTTP value gives yok, while an unreadable
  // key gives bilinmiyor. A target that a partial scan did not find is bilinmiyor, while one it
  // found is var. A non-string hedef leaves the search at aranmadi with no target part in the
  // summary.
  const struct {
    const char* ad;
    std::function<void(SahteProxyHosts&)> hazirla;
    Harita parametreler;
    Harita fark;  // keys that differ from temelAlanlar
    const char* ozet;
  } durumlar[] = {
      {"vekil yok", [](auto&) {}, {}, {},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts 2 kayıt"},
      {"vekil acik ve adresli, PAC bosluklu",
       [](auto& o) { o.tarayici = vekil(std::optional<std::uint64_t>(1), "10.0.0.1:8080", " \t"); }, {},
       {{"proxy_acik", true}, {"proxy_tanimli", true}, {"proxy_durum", "acik"}},
       "Vekil (tarayıcı): açık · vekil adresi tanımlı · WinHTTP vekili: yok · hosts 2 kayıt"},
      {"vekil kapali ama adresli, PAC tanimli",
       [](auto& o) {
         // The address and PAC are set while the enable value is 0, so proxy_tanimli and pac_var
         // turn true but proxy_acik and proxy_durum stay off.
         o.tarayici = vekil(std::optional<std::uint64_t>(0), "vekil:3128", "http://wpad/wpad.dat");
       },
       {}, {{"proxy_tanimli", true}, {"pac_var", true}},
       "Vekil (tarayıcı): kapalı · vekil adresi tanımlı · otomatik yapılandırma (PAC) tanımlı · WinHTTP "
       "vekili: yok · hosts 2 kayıt"},
      {"ProxyEnable okunamaz", [](auto& o) { o.tarayici = vekil(Okunamadi(), std::nullopt); }, {},
       {{"proxy_durum", "bilinmiyor"}},
       "Vekil (tarayıcı): bilinmiyor · WinHTTP vekili: yok · hosts 2 kayıt"},
      {"tarayici anahtari acilamaz", [](auto& o) { o.tarayici = Okunamadi(); }, {},
       {{"proxy_durum", "bilinmiyor"}},
       "Vekil (tarayıcı): bilinmiyor · WinHTTP vekili: yok · hosts 2 kayıt"},
      {"WinHTTP 13 bayt", [](auto& o) { o.winHttp = std::optional<std::uint64_t>(13); }, {},
       {{"winhttp_proxy_var", true}, {"winhttp_durum", "var"}, {"winhttp_bayt", 13}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: var · hosts 2 kayıt"},
      {"WinHTTP degeri yok", [](auto& o) { o.winHttp = std::optional<std::uint64_t>(); }, {},
       {{"winhttp_bayt", 0}}, "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts 2 kayıt"},
      {"WinHTTP anahtari yok", [](auto& o) { o.winHttp = Okunamadi(); }, {},
       {{"winhttp_durum", "bilinmiyor"}, {"winhttp_bayt", 0}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: bilinmiyor · hosts 2 kayıt"},
      {"hedef buyuk harf ve noktali kayitta",
       [](auto& o) { o.hosts = HostsIcerigi{"10.1.2.3 a.example b.example INTRANET.Example.\n"}; },
       {{"hedef", "intranet.example"}},
       {{"hosts_satir", 1}, {"hedef_hosts_ta", true}, {"hedef_hosts_durumu", "var"}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts 1 kayıt · hedef için hosts kaydı: var"},
      {"hedef yok", [](auto&) {}, {{"hedef", "intranet.example"}}, {{"hedef_hosts_durumu", "yok"}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts 2 kayıt · hedef için hosts kaydı: yok"},
      {"hedef aranir ama hosts okunamaz", [](auto& o) { o.hosts = Okunamadi(); },
       {{"hedef", "intranet.example"}},
       {{"hosts_okundu", false}, {"hosts_satir", 0}, {"hedef_hosts_durumu", "bilinmiyor"}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts okunamadı · hedef için hosts kaydı: "
       "bilinmiyor"},
      {"buyuk dosyada bulunmayan hedef bilinmiyor",
       [](auto& o) { o.hosts = HostsIcerigi{"1.2.3.4 a\n", true}; }, {{"hedef", "b"}},
       {{"hosts_satir", 1}, {"hedef_hosts_durumu", "bilinmiyor"}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts kısmen okundu (1 kayıt) · hedef için hosts "
       "kaydı: bilinmiyor"},
      {"buyuk dosyada bulunan hedef var",
       [](auto& o) { o.hosts = HostsIcerigi{"1.2.3.4 a\n", true}; }, {{"hedef", "a"}},
       {{"hosts_satir", 1}, {"hedef_hosts_ta", true}, {"hedef_hosts_durumu", "var"}},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts kısmen okundu (1 kayıt) · hedef için hosts "
       "kaydı: var"},
      {"hedef metin degilse aranmaz", [](auto&) {}, {{"hedef", 5}}, {},
       "Vekil (tarayıcı): kapalı · WinHTTP vekili: yok · hosts 2 kayıt"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    SahteProxyHosts o;
    d.hazirla(o);
    const auto s = proxyHostsTani(o, KomutYap("proxy_hosts_tani", d.parametreler));
    EXPECT_TRUE(s.Ok);
    Harita beklenen = temelAlanlar();
    for (const auto& [k, v] : d.fark) beklenen[k] = v;
    // Comparing the whole field map also catches keys that appear when they should not.
    EXPECT_EQ(s.Alanlar, beklenen);
    EXPECT_EQ(s.Ozet, d.ozet);
    // Every case, even one with no target, must ask for exactly kHostsBaytSiniri bytes of hosts.
    EXPECT_EQ(o.sorulanSinir, kHostsBaytSiniri);
  }
}

TEST(ProxyHostsTani, HostsSatirlari) {
  // One character longer than the line buffer holds. The last table case shows the buffer fits 8
  // characters of address and space plus kHostsSatirBoyu - 8 more, that is kHostsSatirBoyu
  // characters without the newline.
  const std::string uzun(kHostsSatirBoyu + 1, 'x');
  std::string yirmiBin, yirmiBinBir;
  // Exactly kHostsSatirSiniri entry lines, the most a scan counts without being partial.
  for (std::size_t i = 0; i < kHostsSatirSiniri; ++i) yirmiBin += "10.0.0.1 h" + std::to_string(i) + "\n";
  yirmiBinBir = yirmiBin + "10.0.0.2 hedef\n";
  const struct {
    const char* ad;
    HostsIcerigi icerik;
    const char* hedef;
    HostsTarama beklenen;
  } durumlar[] = {
      {"yorumdaki ad sayilmaz", {"# 1.2.3.4 hedef\n1.2.3.4 # hedef\n"}, "hedef", {0, false, false}},
      {"tek alanli satir sayilmaz", {"hedef\n  \n\n1.2.3.4\thedef\r\n"}, "hedef", {1, true, false}},
      {"adres hic karsilastirilmaz", {"hedef x\n"}, "hedef", {1, false, false}},
      {"bulduktan sonra sayim surer", {"1.1.1.1 hedef\n2.2.2.2 b\n3.3.3.3 c"}, "hedef", {3, true, false}},
      {"okuma hatasi kismi", {"1.1.1.1 a\n", false, true}, "", {1, false, true}},
      {"20000 satir tam", {yirmiBin}, "hedef", {20000, false, false}},
      {"20001. satir okunmaz", {yirmiBinBir}, "hedef", {20000, false, true}},
      {"satir tamponundan uzun satir okumayi durdurur", {"1.1.1.1 a\n" + uzun + "\n1.1.1.1 hedef\n"}, "hedef",
       {1, false, true}},
      {"tampona sigan en uzun satir", {"1.1.1.1 " + std::string(kHostsSatirBoyu - 8, 'y') + "\n"}, "",
       {1, false, false}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const auto t = HostsTara(d.icerik, d.hedef);
    EXPECT_EQ(t.kayit, d.beklenen.kayit);
    EXPECT_EQ(t.bulundu, d.beklenen.bulundu);
    EXPECT_EQ(t.kismi, d.beklenen.kismi);
  }
  // The target is trimmed and lower-cased, and only one trailing dot is removed, so 'a..' keeps a
  // dot.
  EXPECT_EQ(wtProxyHedefNormal("  Intranet.Example. \t"), "intranet.example");
  EXPECT_EQ(wtProxyHedefNormal("a.."), "a.");
  // A state word that wtProxyTr does not know maps to bilinmiyor.
  EXPECT_EQ(wtProxyTr("baska"), "bilinmiyor");
}

}  // namespace
}  // namespace yorvel::komut
