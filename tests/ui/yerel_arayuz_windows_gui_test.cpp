// Real message boxes and session windows, found by their title and answered the way a user
// would: a click on a button (BM_CLICK), Enter, the title bar's close button. Runs on a desktop
// (under Wine: an X display such as Xvfb).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/metin_windows.h"
#include "ui/kutu_icerigi.h"
#include "ui/mesaj_kutusu_windows.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;

const std::wstring kBaslik = L"Velnor uzak destek";
constexpr int kKutuMetni = 0xFFFF;  // the message box's text control

std::wstring metin(HWND h) {
  wchar_t b[2048];
  const int n = GetWindowTextW(h, b, 2048);
  return std::wstring(b, n > 0 ? static_cast<std::size_t>(n) : 0);
}
std::wstring oge(HWND h, int id) { return metin(GetDlgItem(h, id)); }
std::wstring sinifAdi(HWND h) {
  wchar_t b[256];
  const int n = GetClassNameW(h, b, 256);
  return std::wstring(b, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The visible top-level windows of this process titled `baslik`; message boxes (dialog class)
// or the other windows.
std::vector<HWND> pencereler(const std::wstring& baslik, bool kutu) {
  struct Arama {
    const std::wstring* baslik;
    bool kutu;
    std::vector<HWND> bulunan;
  } a{&baslik, kutu, {}};
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        auto& ar = *reinterpret_cast<Arama*>(l);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(h) && metin(h) == *ar.baslik &&
            (sinifAdi(h) == L"#32770") == ar.kutu)
          ar.bulunan.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&a));
  return a.bulunan;
}

bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = 15s) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The message box whose first button reads `evet` (so the hook has relabelled it), other than
// `haric`; null when none showed.
HWND kutuBekle(const std::wstring& evet, HWND haric = nullptr) {
  HWND bulunan = nullptr;
  bekle([&] {
    for (HWND h : pencereler(kBaslik, true))
      if (h != haric && oge(h, IDYES) == evet) bulunan = h;
    return bulunan != nullptr;
  });
  return bulunan;
}

bool kutuKalmadi() {
  return bekle([] { return pencereler(kBaslik, true).empty(); }, 10s);
}

void tikla(HWND pencere, int id) { SendMessageW(GetDlgItem(pencere, id), BM_CLICK, 0, 0); }
void enter(HWND pencere) { PostMessageW(pencere, WM_KEYDOWN, VK_RETURN, 0); }

// Saves the screen as <dir>/<ad>.png when YORVEL_GUI_GORUNTU names a directory (of the X side).
void goruntu(const char* ad) {
  const char* dizin = std::getenv("YORVEL_GUI_GORUNTU");
  if (dizin == nullptr || *dizin == '\0') return;
  std::this_thread::sleep_for(1500ms);  // let the window paint
  const std::string komut = std::string("start /wait /unix /usr/bin/import -window root ") + dizin + "/" + ad + ".png";
  std::system(komut.c_str());
}

class YerelPencere : public ::testing::Test {
 protected:
  MesajKutusuArayuz arayuz_;
  // Every call of a test ends within a minute even when a step of the test fails.
  const BaglamPtr sinir_ = Baglam::Sureli(Baglam::Arka(), 60s).first;
  const std::string soru_ =
      "Velnor destek masası bilgisayarınızda tanılama yapmak istiyor.\n\n"
      "Operatör: Ayşe — yazıcı sorunu\nKomutlar: sistem_bilgisi, yazicilar\n\nKabul ediyor musunuz?";

  void TearDown() override { EXPECT_TRUE(kutuKalmadi()) << "açık kutu kaldı"; }
};

TEST_F(YerelPencere, OnayKutusuDugmeleri) {
  const struct {
    const char* ad;
    std::function<void(HWND)> eylem;
    OnaySonucu beklenen;
  } durumlar[] = {
      {"Kabul et'e tık", [](HWND h) { tikla(h, IDYES); }, OnayKabul},
      {"Reddet'e tık", [](HWND h) { tikla(h, IDNO); }, OnayRet},
      {"Enter", enter, OnayRet},  // "Reddet" is the default button
  };
  for (const auto& d : durumlar) {
    auto sonuc = std::async(std::launch::async, [&] { return arayuz_.Onay(sinir_, soru_); });
    HWND h = kutuBekle(L"Kabul et");
    ASSERT_NE(h, nullptr) << d.ad;
    EXPECT_EQ(oge(h, IDNO), L"Reddet") << d.ad;
    EXPECT_EQ(oge(h, kKutuMetni), platform::Genis(soru_)) << d.ad;
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) << d.ad;
    if (d.beklenen == OnayKabul) goruntu("onay_windows");
    d.eylem(h);
    EXPECT_EQ(sonuc.get(), d.beklenen) << d.ad;
    EXPECT_TRUE(kutuKalmadi()) << d.ad;
  }
}

// The end of the context closes the box, and no button that it pressed counts as an answer.
TEST_F(YerelPencere, BaglamBitinceKutuKapanir) {
  auto [sureli, i1] = Baglam::Sureli(sinir_, 1500ms);
  auto zamanAsimi = std::async(std::launch::async, [&, b = sureli] { return arayuz_.Onay(b, soru_); });
  EXPECT_NE(kutuBekle(L"Kabul et"), nullptr);
  EXPECT_EQ(zamanAsimi.get(), OnayZamanAsimi);
  EXPECT_TRUE(kutuKalmadi());

  auto [iptalli, iptal] = Baglam::Iptalli(sinir_);
  auto iptalEdildi = std::async(std::launch::async, [&, b = iptalli] { return arayuz_.Onay(b, soru_); });
  EXPECT_NE(kutuBekle(L"Kabul et"), nullptr);
  iptal();
  EXPECT_EQ(iptalEdildi.get(), OnayGosterilemedi);
  EXPECT_TRUE(kutuKalmadi());

  // The code window's context ends (a new code arrived): it goes, without a choice, although the
  // command that closed it is that of "Kapat".
  auto [kodBaglami, kodIptal] = Baglam::Iptalli(sinir_);
  auto kod = std::async(std::launch::async, [&, b = kodBaglami] { return arayuz_.KodGoster(b, "123 456"); });
  EXPECT_NE(kutuBekle(L"Kapat"), nullptr);
  kodIptal();
  auto [s, h] = kod.get();
  EXPECT_EQ(s, KodSecimYok);
  EXPECT_FALSE(h) << h.Metin();
}

// A context that ends after the box was created but before it was first activated: the box still
// goes as soon as it appears, instead of waiting for a user whose answer nobody reads.
TEST_F(YerelPencere, EtkinlesmedenBitenBaglamKutuyuKapatir) {
  static IptalFn iptal;
  auto [b, i] = Baglam::Iptalli(sinir_);
  iptal = i;
  auto sonuc = std::async(std::launch::async, [&, b = b] {
    // This thread's own CBT hook ends the context when the box window is created.
    HHOOK kanca = SetWindowsHookExW(
        WH_CBT,
        [](int kod, WPARAM w, LPARAM l) -> LRESULT {
          if (kod == HCBT_CREATEWND && sinifAdi(reinterpret_cast<HWND>(w)) == L"#32770") iptal();
          return CallNextHookEx(nullptr, kod, w, l);
        },
        nullptr, GetCurrentThreadId());
    auto s = arayuz_.Onay(b, soru_);
    UnhookWindowsHookEx(kanca);
    return s;
  });
  ASSERT_EQ(sonuc.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(sonuc.get(), OnayGosterilemedi);
}

TEST_F(YerelPencere, IkiOnaySirayla) {
  auto birinci = std::async(std::launch::async, [&] { return arayuz_.Onay(sinir_, "1"); });
  HWND h1 = kutuBekle(L"Kabul et");
  ASSERT_NE(h1, nullptr);
  auto ikinci = std::async(std::launch::async, [&] { return arayuz_.Onay(sinir_, "2"); });
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(pencereler(kBaslik, true).size(), 1u);  // the second waits for the first
  tikla(h1, IDYES);
  EXPECT_EQ(birinci.get(), OnayKabul);
  HWND h2 = nullptr;
  ASSERT_TRUE(bekle([&] {
    h2 = kutuBekle(L"Kabul et");
    return h2 != nullptr && oge(h2, kKutuMetni) == L"2";
  }));
  enter(h2);
  EXPECT_EQ(ikinci.get(), OnayRet);
}

TEST_F(YerelPencere, KodPenceresiDugmeleri) {
  const struct {
    const char* ad;
    int dugme;
    KodSonucu beklenen;
  } durumlar[] = {
      {"Kapat", IDYES, KodKapat},
      {"Yeni kod üret", IDNO, KodYenile},
  };
  for (const auto& d : durumlar) {
    auto sonuc = std::async(std::launch::async, [&] { return arayuz_.KodGoster(sinir_, "123 456\nmavi-deniz"); });
    HWND h = kutuBekle(L"Kapat");
    ASSERT_NE(h, nullptr) << d.ad;
    EXPECT_EQ(oge(h, IDNO), L"Yeni kod üret") << d.ad;
    EXPECT_EQ(oge(h, kKutuMetni), platform::Genis(KodPenceresiMetni("123 456\nmavi-deniz"))) << d.ad;
    if (d.beklenen == KodYenile) {
      // A consent question may come up while the code window is open.
      auto soru = std::async(std::launch::async, [&] { return arayuz_.Onay(sinir_, soru_); });
      HWND s = kutuBekle(L"Kabul et");
      ASSERT_NE(s, nullptr);
      goruntu("kod_ve_onay_windows");
      enter(s);
      EXPECT_EQ(soru.get(), OnayRet);
    } else {
      goruntu("kod_windows");
    }
    tikla(h, d.dugme);
    auto [s, hata] = sonuc.get();
    EXPECT_EQ(s, d.beklenen) << d.ad;
    EXPECT_FALSE(hata) << d.ad << ": " << hata.Metin();
    EXPECT_TRUE(kutuKalmadi()) << d.ad;
  }
}

TEST_F(YerelPencere, BilgiKutusu) {
  auto sonuc = std::async(std::launch::async, [&] { return arayuz_.Bilgi("Velnor uzak destek zaten çalışıyor."); });
  HWND h = nullptr;
  ASSERT_TRUE(bekle([&] {
    auto p = pencereler(kBaslik, true);
    h = p.empty() ? nullptr : p.front();
    return h != nullptr && GetDlgItem(h, IDOK) != nullptr;
  }));
  EXPECT_EQ(oge(h, kKutuMetni), L"Velnor uzak destek zaten çalışıyor.");
  tikla(h, IDOK);
  EXPECT_FALSE(sonuc.get());
}

// The session window, which is not a message box: its state, then each way it ends.
TEST_F(YerelPencere, OturumPenceresi) {
  const struct {
    const char* ad;
    std::string baslik;
    std::function<void(HWND, OturumPenceresi&)> bitir;
  } durumlar[] = {
      {"Kes", "", [](HWND h, OturumPenceresi&) { tikla(h, IDCANCEL); }},
      {"kapatma düğmesi", "Başka başlık", [](HWND h, OturumPenceresi&) { PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Kapat", "", [](HWND, OturumPenceresi& o) { EXPECT_FALSE(o.Kapat()); }},
  };
  for (const auto& d : durumlar) {
    const std::wstring baslik = d.baslik.empty() ? kBaslik : platform::Genis(d.baslik);
    auto acilan = arayuz_.OturumAc(d.baslik);
    ASSERT_TRUE(acilan) << d.ad << ": " << acilan.hata().Metin();
    auto& o = **acilan;
    auto p = pencereler(baslik, false);  // on screen once OturumAc has returned
    ASSERT_EQ(p.size(), 1u) << d.ad;
    HWND h = p.front();
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) << d.ad;
    EXPECT_EQ(oge(h, 100), platform::Genis(kOturumIlkSatir)) << d.ad;
    EXPECT_EQ(oge(h, IDOK), L"OK") << d.ad;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK))) << d.ad;
    EXPECT_EQ(oge(h, IDCANCEL), L"Kes") << d.ad;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDCANCEL))) << d.ad;
    HWND bar = GetDlgItem(h, 101);
    EXPECT_EQ(sinifAdi(bar), L"msctls_progress32") << d.ad;
    EXPECT_TRUE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) << d.ad;

    EXPECT_FALSE(o.Durum("Sistem bilgisi toplanıyor…\nikinci satır")) << d.ad;
    EXPECT_TRUE(bekle([&] { return oge(h, 100) == L"Sistem bilgisi toplanıyor… ikinci satır"; })) << d.ad;
    if (d.baslik.empty() && d.ad == std::string("Kes")) goruntu("oturum_windows");

    std::atomic<int> kesilme{0};
    auto abonelik = o.Kesildi()->VerilinceCagir([&] { ++kesilme; });
    d.bitir(h, o);
    EXPECT_TRUE(o.Kesildi()->Bekle(10s)) << d.ad;
    EXPECT_FALSE(IsWindow(h)) << d.ad;  // Kesildi comes once the window has gone
    EXPECT_TRUE(o.Durum("sonra")) << d.ad;
    EXPECT_FALSE(o.Kapat()) << d.ad;
    EXPECT_EQ(kesilme.load(), 1) << d.ad;
  }
}

}  // namespace
}  // namespace yorvel::ui
