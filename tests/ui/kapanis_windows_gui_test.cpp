// The end of a context or of a session never waits for the user, also where the system refuses
// what the dialogs normally rely on: the code window without its hook (a plain box that only the
// context's end can close) and a session window whose queue refuses messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "ui/mesaj_kutusu_windows.h"
#include "ui/oturum_penceresi_windows.h"
#include "ui/user32_windows.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;

// The visible message boxes (dialog class) of this process.
int kutuSayisi() {
  int n = 0;
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t sinif[16];
        const int k = GetClassNameW(h, sinif, 16);
        if (pid == GetCurrentProcessId() && IsWindowVisible(h) && std::wstring(sinif, k > 0 ? k : 0) == L"#32770")
          ++*reinterpret_cast<int*>(l);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

bool bekle(bool (*kosul)(), std::chrono::milliseconds sure = 15s) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

User32 tablo() {
  auto u = User32Islevleri();
  EXPECT_TRUE(u) << u.hata().Metin();
  return u ? **u : User32{};
}

TEST(Kapanis, KancasizKodKutusunuBaglaminSonuKapatir) {
  static User32 u = tablo();
  u.SetWindowsHookExW = [](int, HOOKPROC, HINSTANCE, DWORD) -> HHOOK {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  };
  MesajKutusuArayuz arayuz(&u);
  auto [baglam, iptal] = Baglam::Iptalli(Baglam::Arka());
  auto sonuc = std::async(std::launch::async, [&, b = baglam] { return arayuz.KodGoster(b, "123 456"); });
  ASSERT_TRUE(bekle([] { return kutuSayisi() == 1; }));
  iptal();
  ASSERT_EQ(sonuc.wait_for(10s), std::future_status::ready) << "the box waits for a click";
  auto [s, hata] = sonuc.get();
  EXPECT_EQ(s, KodSecimYok);
  EXPECT_FALSE(hata) << hata.Metin();
  EXPECT_TRUE(bekle([] { return kutuSayisi() == 0; }));
}

constexpr UINT kDurumMesaji = WM_APP + 1;
std::atomic<int> durumGonderimi{0};
std::atomic<int> reddedilecekKapatma{0};

// A queue that is full: status messages are taken but never arrive, close requests are refused a
// few times.
BOOL WINAPI doluKuyruk(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kDurumMesaji) {
    ++durumGonderimi;
    return TRUE;
  }
  if (m == WM_CLOSE && reddedilecekKapatma.fetch_sub(1) > 0) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return PostMessageW(h, m, w, l);
}

TEST(Kapanis, OturumPenceresiDoluKuyruktaDaKapanir) {
  static User32 u = tablo();
  u.PostMessageW = doluKuyruk;
  auto acilan = PencereOturumuAc("Kuyruk", u);
  ASSERT_TRUE(acilan) << acilan.hata().Metin();
  auto& o = **acilan;
  // While one status message is on its way, later texts ride on it.
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(o.Durum("adım " + std::to_string(i)));
  EXPECT_EQ(durumGonderimi.load(), 1);

  reddedilecekKapatma = 3;
  auto kapandi = std::async(std::launch::async, [&] { return o.Kapat(); });
  ASSERT_EQ(kapandi.wait_for(10s), std::future_status::ready) << "a refused close request was lost";
  EXPECT_FALSE(kapandi.get());
  EXPECT_TRUE(o.Kesildi()->Verildi());
  EXPECT_LE(reddedilecekKapatma.load(), 0);
}

}  // namespace
}  // namespace yorvel::ui
