// The dialog service's decisions, with a runner that plays scripted zenity outcomes.
#include "ui/zenity_arayuz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>

#include "ortak/sahte_saat.h"
#include "sahte_surec.h"
#include "ui/zenity_komut.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;
using test::Cikis;
using test::SahteCalistirici;
using test::AcikKalir;
using test::Baslamaz;
using test::Biter;
using test::Gecikir;
using test::Olunca;
using test::Senaryo;

// Each case builds its own runner and service, so one case's queued scenarios and recorded
// requests never reach the next. The runner is held through a shared_ptr, so the test keeps a
// handle to the same object the service calls.
struct Kurulum {
  std::shared_ptr<SahteCalistirici> c = std::make_shared<SahteCalistirici>();
  ZenityArayuz arayuz{c};
};

// Matches whole arguments only, not prefixes or substrings. So text that merely contains "--help"
// inside "--text=..." does not count as a "--help" argument.
bool argumanVar(const platform::SurecIstegi& i, std::string_view a) {
  return std::find(i.argumanlar.begin(), i.argumanlar.end(), a) != i.argumanlar.end();
}

// Returns the value of the first setting named `ad`. "<yok>" stands apart from a variable set to
// empty, so a missing setting fails the comparisons below.
std::string ortamDegeri(const platform::SurecIstegi& i, std::string_view ad) {
  for (const auto& [a, d] : i.ortamAyarla)
    if (a == ad) return d;
  return "<yok>";
}

// Builds a result in which only the signal is set and every other field keeps its default. It is
// used for a zenity killed with signal 9.
platform::SurecSonucu sinyalle(int sinyal) {
  platform::SurecSonucu s;
  s.sinyal = sinyal;
  return s;
}

// The label a pressed button prints, as zenity writes it.
std::string basildi(std::string_view etiket) { return std::string(etiket) + "\n"; }

// Only the exact "Kabul et" label line, with exit code kZenityKapatildi or kZenityEkDugme, is
// expected to accept. A bare close with no output counts as a refusal, and every other outcome
// counts as not shown.
TEST(ZenityOnay, ZenityCikisiniCevabaCevirir) {
  const struct {
    const char* ad;
    Senaryo senaryo;
    OnaySonucu beklenen;
  } durumlar[] = {
      {"Kabul et", Biter(Cikis(kZenityKapatildi, basildi(kKabulEt))), OnayKabul},
      {"Kabul et, ek düğme kendi koduyla", Biter(Cikis(kZenityEkDugme, basildi(kKabulEt))), OnayKabul},
      {"Reddet", Biter(Cikis(kZenityKapatildi, basildi(kReddet))), OnayRet},
      {"başlık çubuğu ya da Escape", Biter(Cikis(kZenityKapatildi)), OnayRet},
      // A window destroyed by another X client: zenity exits 0 and prints nothing.
      {"dışarıdan yok edilen pencere", Biter(Cikis(kZenityTamam)), OnayGosterilemedi},
      {"etiket başka bir çıkış koduyla", Biter(Cikis(kZenityTamam, basildi(kKabulEt))), OnayGosterilemedi},
      {"etiketin bir parçası", Biter(Cikis(kZenityKapatildi, "Kabul\n")), OnayGosterilemedi},
      {"etiketten sonra başka satır", Biter(Cikis(kZenityKapatildi, basildi(kKabulEt) + "x\n")),
       OnayGosterilemedi},
      {"iptal kodu", Biter(Cikis(kZenityIptal)), OnayGosterilemedi},
      {"ekrana ulaşamayan zenity", Biter(Cikis(1)), OnayGosterilemedi},
      {"zenity hatası", Biter(Cikis(255)), OnayGosterilemedi},
      {"sinyalle ölen zenity", Biter(sinyalle(9)), OnayGosterilemedi},
      {"başlatılamayan zenity", Baslamaz(Hata::Yeni("yok")), OnayGosterilemedi},
  };
  for (const auto& d : durumlar) {
    Kurulum k;
    k.c->Ekle(d.senaryo);
    // The one-hour deadline never passes during a case, so the scripted exit alone decides the
    // answer.
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(), 1h);
    EXPECT_EQ(k.arayuz.Onay(baglam, "Bağlanalım mı?"), d.beklenen) << d.ad;
  }
}

TEST(ZenityOnay, BaglaminSonuCevabiBelirler) {
  {  // the deadline passes while the question is up: the box is closed
    Kurulum k;
    k.c->Ekle(AcikKalir());
    // With a fake clock the deadline passes only at Ilerlet, so the test fixes the order of events
    // without sleeping.
    auto saat = std::make_shared<yorvel::test::SahteSaat>();
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 50ms);
    auto cevap = std::async(std::launch::async, [&, b = baglam] { return k.arayuz.Onay(b, "soru"); });
    // This waits until the zenity process is open before moving the clock. Otherwise the deadline
    // could pass before the window existed, and the block would test a context that was already
    // over.
    ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
    saat->Ilerlet(50ms);
    EXPECT_EQ(cevap.get(), OnayZamanAsimi);
    // The still-open process must have been ended once the deadline passed.
    EXPECT_EQ(k.c->Acik(), 0);
  }
  {  // cancelled otherwise
    Kurulum k;
    k.c->Ekle(AcikKalir());
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(), 1h);
    auto cevap = std::async(std::launch::async, [&, b = baglam] { return k.arayuz.Onay(b, "soru"); });
    ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
    // Cancelling, unlike the deadline passing, is expected to yield OnayGosterilemedi rather than
    // OnayZamanAsimi.
    iptal();
    EXPECT_EQ(cevap.get(), OnayGosterilemedi);
  }
  {  // "Kabul et" pressed after the deadline is still a time-out
    Kurulum k;
    auto basildiSinyali = Sinyal::Yeni();
    k.c->Ekle(Gecikir(Cikis(kZenityKapatildi, basildi(kKabulEt)), basildiSinyali));
    auto saat = std::make_shared<yorvel::test::SahteSaat>();
    auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 20ms);
    auto cevap = std::async(std::launch::async, [&, b = baglam] { return k.arayuz.Onay(b, "soru"); });
    ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
    saat->Ilerlet(20ms);
    // The context has ended before the scripted "Kabul et" output is released, so the order is
    // deadline first, press second.
    ASSERT_TRUE(baglam->Bitti());
    basildiSinyali->Ver();
    EXPECT_EQ(cevap.get(), OnayZamanAsimi);
  }
  {  // a context that has already ended shows nothing
    Kurulum k;
    auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
    iptal();
    EXPECT_EQ(k.arayuz.Onay(baglam, "soru"), OnayGosterilemedi);
    // An already ended context must not start any process at all.
    EXPECT_TRUE(k.c->Istekler().empty());
  }
}

// The question starts with "--help" and carries markup, quotes, a newline and a literal
// backslash-n. All of it must reach zenity unchanged inside one "--text=" argument.
TEST(ZenityOnay, MetinTekArgumanVeDuzMetinOlarakGider) {
  Kurulum k;
  const std::string soru = "--help <b>Acil</b> & \"tıkla\"\nikinci satır \\n";
  k.c->Ekle(Biter(Cikis(kZenityKapatildi, basildi(kKabulEt))));
  EXPECT_EQ(k.arayuz.Onay(Baglam::Arka(), soru), OnayKabul);
  auto istekler = k.c->Istekler();
  ASSERT_EQ(istekler.size(), 1u);
  const auto& i = istekler[0];
  EXPECT_EQ(i.argumanlar[0], "zenity");
  for (const char* a : {"--question", "--no-markup", "--switch", "--title=Velnor uzak destek"})
    EXPECT_TRUE(argumanVar(i, a)) << a;
  EXPECT_TRUE(argumanVar(i, "--text=" + soru));
  EXPECT_FALSE(argumanVar(i, "--help"));
  // Only the two labelled buttons, "Reddet" first: it takes the focus, so Enter refuses.
  std::vector<std::string> dugmeler;
  for (const auto& a : i.argumanlar) {
    // rfind(prefix, 0) == 0 is a prefix test. Neither the OK nor the cancel label may be set,
    // because only extra buttons are used.
    EXPECT_NE(a.rfind("--ok-label", 0), 0u) << a;
    EXPECT_NE(a.rfind("--cancel-label", 0), 0u) << a;
    // substr(15) drops the 15 characters of "--extra-button=", leaving the button label.
    if (a.rfind("--extra-button=", 0) == 0) dugmeler.push_back(a.substr(15));
  }
  // The order is checked as well as the labels.
  EXPECT_EQ(dugmeler, (std::vector<std::string>{"Reddet", "Kabul et"}));
  // The answer comes from the label zenity prints, so the output has to be captured.
  EXPECT_TRUE(i.ciktiOku);
  // zenity is told which exit code means what, whatever this process's environment says
  EXPECT_EQ(ortamDegeri(i, "ZENITY_CANCEL"), std::to_string(kZenityIptal));
  EXPECT_EQ(ortamDegeri(i, "ZENITY_ESC"), std::to_string(kZenityKapatildi));
  EXPECT_EQ(ortamDegeri(i, "ZENITY_OK"), "0");
  // Exactly one prefix is expected in the list of environment variables to remove.
  EXPECT_EQ(i.ortamOnekSil, std::vector<std::string>{"ZENITY_"});

  // std::string("a\0b", 3) keeps the NUL as its middle character. Such text is refused before any
  // request, so the count stays at 1.
  EXPECT_EQ(k.arayuz.Onay(Baglam::Arka(), std::string("a\0b", 3)), OnayGosterilemedi);
  EXPECT_EQ(k.c->Istekler().size(), 1u);
}

// Scenarios are queued in the order processes start: the first question stays open until
// `serbest`, the code window stays open, and the second question is refused at once.
TEST(ZenityOnay, IkinciSoruBirincisiKapanincaGelir) {
  Kurulum k;
  auto serbest = Sinyal::Yeni();
  k.c->Ekle(AcikKalir(serbest, Cikis(kZenityKapatildi, basildi(kKabulEt))));  // the first question
  k.c->Ekle(AcikKalir());                                                     // the code window
  k.c->Ekle(Biter(Cikis(kZenityKapatildi, basildi(kReddet))));                // the second question
  auto birinci = std::async(std::launch::async, [&] { return k.arayuz.Onay(Baglam::Arka(), "1"); });
  ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
  auto ikinci = std::async(std::launch::async, [&] { return k.arayuz.Onay(Baglam::Arka(), "2"); });
  // While the first waits, the code window may come up beside it; the second question may not.
  auto [kodBaglam, kodIptal] = Baglam::Iptalli(Baglam::Arka());
  auto kod = std::async(std::launch::async, [&, b = kodBaglam] { return k.arayuz.KodGoster(b, "123 456"); });
  // Two open processes means the code window opened beside the first question. Two requests means
  // the second question has not started yet.
  ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 2; }));
  EXPECT_EQ(k.c->Istekler().size(), 2u);
  // A zero wait that times out shows the second Onay call is still blocked.
  EXPECT_EQ(ikinci.wait_for(0s), std::future_status::timeout);

  kodIptal();
  EXPECT_EQ(kod.get().first, KodSecimYok);
  serbest->Ver();
  EXPECT_EQ(birinci.get(), OnayKabul);
  EXPECT_EQ(ikinci.get(), OnayRet);
  // At no point were three windows open together.
  EXPECT_EQ(k.c->EnCokAcik(), 2);
  // The second question came up only once nothing else was open: not beside the first, nor
  // beside the code window.
  EXPECT_EQ(k.c->BaslarkenAcik(), (std::vector<int>{0, 1, 0}));
}

// The second question's deadline passes on its fake clock while the first question still holds its
// window open.
TEST(ZenityOnay, KilidiBeklerkenBaglamiBitenVazgecer) {
  Kurulum k;
  auto serbest = Sinyal::Yeni();
  k.c->Ekle(AcikKalir(serbest, Cikis(kZenityKapatildi, basildi(kReddet))));
  auto birinci = std::async(std::launch::async, [&] { return k.arayuz.Onay(Baglam::Arka(), "1"); });
  ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 30ms);
  auto ikinci = std::async(std::launch::async, [&, b = baglam] { return k.arayuz.Onay(b, "2"); });
  saat->Ilerlet(30ms);
  EXPECT_EQ(ikinci.get(), OnayZamanAsimi);
  // The second question ended without ever starting zenity. Afterwards the first is still answered
  // normally.
  EXPECT_EQ(k.c->Istekler().size(), 1u);
  serbest->Ver();
  EXPECT_EQ(birinci.get(), OnayRet);
}

// The `hata` column expects an error only for outcomes that are neither a button press nor a close
// from the title bar.
TEST(ZenityKod, DugmelerVePencereninKapanmasi) {
  const std::string yeni = basildi(kYeniKodUret);
  const struct {
    const char* ad;
    Senaryo senaryo;
    KodSonucu beklenen;
    bool hata;
  } durumlar[] = {
      {"Kapat", Biter(Cikis(kZenityKapatildi, basildi(kKapat))), KodKapat, false},
      {"Kapat, ek düğme kendi koduyla", Biter(Cikis(kZenityEkDugme, basildi(kKapat))), KodKapat, false},
      {"Yeni kod üret", Biter(Cikis(kZenityKapatildi, yeni)), KodYenile, false},
      {"ek düğme kendi koduyla", Biter(Cikis(kZenityEkDugme, yeni)), KodYenile, false},
      {"başlık çubuğundan kapatıldı", Biter(Cikis(kZenityKapatildi)), KodSecimYok, false},
      // A window destroyed by another X client must not end the program.
      {"dışarıdan yok edilen pencere", Biter(Cikis(kZenityTamam)), KodSecimYok, true},
      {"etiket başka bir çıkış koduyla", Biter(Cikis(kZenityTamam, yeni)), KodSecimYok, true},
      {"başka bir çıktı yeni kod değildir", Biter(Cikis(kZenityKapatildi, "Yeni\n")), KodSecimYok, true},
      {"zenity ekrana ulaşamadı", Biter(Cikis(1)), KodSecimYok, true},
      {"sinyalle öldü", Biter(sinyalle(9)), KodSecimYok, true},
      {"başlatılamadı", Baslamaz(Hata::Yeni("yok")), KodSecimYok, true},
  };
  for (const auto& d : durumlar) {
    Kurulum k;
    k.c->Ekle(d.senaryo);
    auto [sonuc, hata] = k.arayuz.KodGoster(Baglam::Arka(), "123 456");
    EXPECT_EQ(sonuc, d.beklenen) << d.ad;
    // An error value that converts to true means an error is present.
    EXPECT_EQ(static_cast<bool>(hata), d.hata) << d.ad << ": " << hata.Metin();
  }
}

// There are two parts: a deadline that passes before a delayed "Kapat" output, then a cancellation
// while the window is open.
TEST(ZenityKod, BaglamBitincePencereKapanirVeSecimSayilmaz) {
  Kurulum k;
  // Even when zenity reports the "Kapat" button as the window goes, the program must not end.
  auto kapatildi = Sinyal::Yeni();
  k.c->Ekle(Gecikir(Cikis(kZenityKapatildi, basildi(kKapat)), kapatildi));
  auto saat = std::make_shared<yorvel::test::SahteSaat>();
  auto [baglam, iptal] = Baglam::Sureli(Baglam::Arka(saat), 10ms);
  auto pencere = std::async(std::launch::async, [&, b = baglam] { return k.arayuz.KodGoster(b, "123 456"); });
  ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
  // The clock moves before the scripted "Kapat" output is released. Because the context ended
  // first, KodSecimYok with no error is expected, not KodKapat.
  saat->Ilerlet(10ms);
  kapatildi->Ver();
  auto [sonuc, hata] = pencere.get();
  EXPECT_EQ(sonuc, KodSecimYok);
  EXPECT_FALSE(hata);

  // This reuses the same runner, so the new scenario is queued after the used one.
  k.c->Ekle(AcikKalir());
  auto [b2, iptal2] = Baglam::Iptalli(Baglam::Arka());
  auto ikinci = std::async(std::launch::async, [&, b = b2] { return k.arayuz.KodGoster(b, "123 456"); });
  ASSERT_TRUE(Olunca([&] { return k.c->Acik() == 1; }));
  iptal2();
  auto [s2, h2] = ikinci.get();
  EXPECT_EQ(s2, KodSecimYok);
  EXPECT_FALSE(h2);
  // Cancelling must also have ended the open process.
  EXPECT_EQ(k.c->Acik(), 0);
}

// No scenario is queued here. The first call's result is ignored, and only the request it recorded
// is inspected.
TEST(ZenityKod, PencereMetniVeArgumanlar) {
  Kurulum k;
  (void)k.arayuz.KodGoster(Baglam::Arka(), "Kod: 123 456\nTakma ad: mavi-deniz");
  // at(0) is bounds-checked, so a call that recorded no request makes the test fail instead of
  // reading past the end.
  auto i = k.c->Istekler().at(0);
  for (const char* a : {"--question", "--switch", "--icon-name=dialog-information",
                        "--extra-button=Kapat", "--extra-button=Yeni kod üret", "--no-markup"})
    EXPECT_TRUE(argumanVar(i, a)) << a;
  // Comparing the two iterators checks that the "Kapat" button argument comes before "Yeni kod
  // üret".
  EXPECT_LT(std::find(i.argumanlar.begin(), i.argumanlar.end(), "--extra-button=Kapat"),
            std::find(i.argumanlar.begin(), i.argumanlar.end(), "--extra-button=Yeni kod üret"));
  EXPECT_TRUE(argumanVar(i, "--title=Velnor uzak destek"));
  // The given code text sits between the fixed lines of the window's text, unchanged, including
  // its own newline.
  EXPECT_TRUE(argumanVar(
      i,
      "--text=Vori destek erişim kodunuz:\n\nKod: 123 456\nTakma ad: mavi-deniz\n\n"
      "Bu kodu YALNIZCA sizin başlattığınız Velnor destek çağrısında paylaşın.\n"
      "Velnor sizi arayıp kod istemez.\n\n"
      "\u201CKapat\u201D uygulamayı tamamen kapatır. Destek almanız gerektiğinde uygulamayı "
      "yeniden çalıştırıp kodu okuyun."));

  // "\000" is an octal NUL, so this is the three characters '1', NUL, '2'. It fails before any
  // second request is made.
  auto [sonuc, hata] = k.arayuz.KodGoster(Baglam::Arka(), std::string("1\0002", 3));
  EXPECT_EQ(sonuc, KodSecimYok);
  // Only the start of the error message is fixed; the reason that follows may vary.
  EXPECT_NE(hata.Metin().find("kod penceresi metni çözümlenemedi: "), std::string::npos);
  EXPECT_EQ(k.c->Istekler().size(), 1u);
}

// Both a plain OK and a closed window count as acknowledged. Exit code 1 and a failed start are
// errors. Every case also checks the arguments of its request.
TEST(ZenityBilgi, OnaylanincaHatasizDoner) {
  const struct {
    Senaryo senaryo;
    bool hata;
  } durumlar[] = {
      {Biter(Cikis(kZenityTamam)), false},
      {Biter(Cikis(kZenityKapatildi)), false},
      {Biter(Cikis(1)), true},
      {Baslamaz(Hata::Yeni("yok")), true},
  };
  for (const auto& d : durumlar) {
    Kurulum k;
    k.c->Ekle(d.senaryo);
    EXPECT_EQ(static_cast<bool>(k.arayuz.Bilgi("Ajan zaten çalışıyor.")), d.hata);
    auto i = k.c->Istekler().at(0);
    EXPECT_TRUE(argumanVar(i, "--info"));
    EXPECT_TRUE(argumanVar(i, "--text=Ajan zaten çalışıyor."));
  }
  Kurulum k;
  // Text with a NUL yields an error and starts nothing.
  EXPECT_TRUE(k.arayuz.Bilgi(std::string("a\0b", 3)));
  EXPECT_TRUE(k.c->Istekler().empty());
}

// The service counts as usable only when zenity is present and at least one of DISPLAY or
// WAYLAND_DISPLAY is non-empty. These values are set in the runner's environment.
TEST(ZenityArayuz, KullanilabilirZenityVeEkranIster) {
  const struct {
    bool zenity;
    const char* display;
    const char* wayland;
    bool beklenen;
  } durumlar[] = {
      {true, ":0", "", true},
      {true, "", "wayland-0", true},
      {true, "", "", false},
      {false, ":0", "wayland-0", false},
  };
  for (const auto& d : durumlar) {
    Kurulum k;
    k.c->zenityVar = d.zenity;
    k.c->OrtamAyarla("DISPLAY", d.display);
    k.c->OrtamAyarla("WAYLAND_DISPLAY", d.wayland);
    EXPECT_EQ(k.arayuz.Kullanilabilir(), d.beklenen) << d.display << "|" << d.wayland;
  }
}

// ZenityIstegi reads the locale from the runner. For example, LC_ALL="C" with LANG="tr_TR.UTF-8"
// is corrected, because LC_ALL overrides LANG. "C.utf8" is accepted as UTF-8 as it stands.
TEST(ZenityArayuz, Utf8OlmayanYerelAyardaKarakterTuruDuzeltilir) {
  const struct {
    const char* lcAll;
    const char* lang;
    bool duzeltilir;
  } durumlar[] = {
      {"", "tr_TR.UTF-8", false},
      {"C.utf8", "", false},
      {"C", "tr_TR.UTF-8", true},
      {"", "", true},
  };
  for (const auto& d : durumlar) {
    SahteCalistirici c;
    c.OrtamAyarla("LC_ALL", d.lcAll);
    c.OrtamAyarla("LANG", d.lang);
    auto i = ZenityIstegi(c, {"zenity"});
    EXPECT_EQ(ortamDegeri(i, "LC_CTYPE") == "C.UTF-8", d.duzeltilir) << d.lcAll << "|" << d.lang;
    // The correction removes LC_ALL exactly once, so it cannot override the LC_CTYPE set above.
    EXPECT_EQ(std::count(i.ortamSil.begin(), i.ortamSil.end(), "LC_ALL") == 1, d.duzeltilir);
  }
}

}  // namespace
}  // namespace yorvel::ui
