#include "ui/mesaj_kutusu_windows.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/islev_windows.h"
#include "platform/metin_windows.h"
#include "ui/kutu_icerigi.h"
#include "ui/kutu_kilidi.h"
#include "ui/oturum_penceresi_windows.h"
#include "ui/user32_windows.h"

namespace yorvel::ui {
namespace {

// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST
constexpr UINT kOnayStili = 0x51124;
// MB_YESNO | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST
constexpr UINT kKodStili = 0x51044;
// MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST
constexpr UINT kBilgiStili = 0x51040;

const std::wstring& genisBaslik() {
  static const std::wstring s = platform::Genis(kVarsayilanBaslik);
  return s;
}

// One box on screen: its captions, the button that the context's end presses, and its window once
// the hook has seen it activated. Shared with the context's end callback, which may still run on
// another thread while the box function returns.
struct Kutu {
  const User32* u = nullptr;
  std::wstring evet;    // item 6, IDYES
  std::wstring hayir;   // item 7, IDNO
  WPARAM kapatan = 0;   // the command posted when the context ends
  std::atomic<bool> baglamBitti{false};
  std::mutex kilit;  // guards the fields below
  // Set when the hook sees the box activated, cleared on the box's thread when it is destroyed:
  // the post is made under `kilit`, so it never reaches a handle given to another window since.
  HWND pencere = nullptr;
  bool gordu = false;  // the hook has seen the box (once is enough)
  bool gonderildi = false;

  // Posts the closing command once, to a box that is still up.
  void kapat() {
    std::lock_guard<std::mutex> k(kilit);
    if (pencere == nullptr || gonderildi) return;
    gonderildi = true;
    u->PostMessageW(pencere, WM_COMMAND, kapatan, 0);
  }
};

// The box of this thread's current call; the hook is installed for this thread only.
thread_local Kutu* tKutu = nullptr;

LRESULT CALLBACK cbtIslevi(int kod, WPARAM w, LPARAM l) {
  Kutu* k = tKutu;
  HWND p = reinterpret_cast<HWND>(w);
  if (k != nullptr && kod == HCBT_DESTROYWND) {
    std::lock_guard<std::mutex> kl(k->kilit);
    if (k->pencere == p) k->pencere = nullptr;
  }
  // Only this thread's box, the first time it is activated: when a window of this thread goes
  // while the box closes, the system hands the activation on from this thread to the window behind
  // it, which may be another thread's box (the code window's going activates the consent box).
  bool ilk = false;
  if (k != nullptr && kod == HCBT_ACTIVATE && k->u->GetWindowThreadProcessId(p, nullptr) == GetCurrentThreadId()) {
    std::lock_guard<std::mutex> kl(k->kilit);
    ilk = !k->gordu;
    if (ilk) {
      k->gordu = true;
      k->pencere = p;
    }
  }
  if (ilk) {
    k->u->SetDlgItemTextW(p, IDYES, k->evet.c_str());
    k->u->SetDlgItemTextW(p, IDNO, k->hayir.c_str());
    k->u->SetForegroundWindow(p);
    // A context that ended before the box was activated found no window to close; nobody waits
    // for this box's answer, so it goes as soon as it appears.
    if (k->baglamBitti.load()) k->kapat();
  }
  return k != nullptr ? k->u->CallNextHookEx(nullptr, kod, w, l) : 0;
}

// Shows `metin` in a hooked Yes/No box that the end of `baglam` closes. The box's return value;
// nothing when no hook could be installed (nothing was shown then).
std::optional<int> kancaliKutu(const User32& u, const BaglamPtr& baglam, const std::wstring& metin, UINT stil,
                std::string_view evet, std::string_view hayir, WPARAM kapatan) {
  auto kutu = std::make_shared<Kutu>();
  kutu->u = &u;
  kutu->evet = platform::Genis(evet);
  kutu->hayir = platform::Genis(hayir);
  kutu->kapatan = kapatan;
  tKutu = kutu.get();
  HHOOK kanca = u.SetWindowsHookExW(WH_CBT, cbtIslevi, nullptr, GetCurrentThreadId());
  if (kanca == nullptr) {
    tKutu = nullptr;
    return std::nullopt;
  }
  auto abonelik = baglam->BitinceCagir([kutu] {
    kutu->baglamBitti.store(true);
    kutu->kapat();
  });
  const int sonuc = u.MessageBoxW(nullptr, metin.c_str(), genisBaslik().c_str(), stil);
  abonelik.Birak();
  u.UnhookWindowsHookEx(kanca);
  tKutu = nullptr;
  return sonuc;
}

// The plain box that stands in when no hook could be installed has no handle of ours; the end of
// the context finds it among the windows of the thread that shows it (a message box is of the
// dialog class) and presses its OK. The box's thread checks too, on a timer, for a context that
// ended before the box was up.
struct YedekIslevler {
  decltype(&::EnumThreadWindows) EnumThreadWindows;
  decltype(&::GetClassNameW) GetClassNameW;
  decltype(&::SetTimer) SetTimer;
  decltype(&::KillTimer) KillTimer;
};

const YedekIslevler* yedekIslevler() {
  static const std::optional<YedekIslevler> t = []() -> std::optional<YedekIslevler> {
    auto e = platform::SistemIslevi<decltype(&::EnumThreadWindows)>(L"user32.dll", "EnumThreadWindows");
    auto g = platform::SistemIslevi<decltype(&::GetClassNameW)>(L"user32.dll", "GetClassNameW");
    auto s = platform::SistemIslevi<decltype(&::SetTimer)>(L"user32.dll", "SetTimer");
    auto k = platform::SistemIslevi<decltype(&::KillTimer)>(L"user32.dll", "KillTimer");
    if (!e || !g || !s || !k) return std::nullopt;
    return YedekIslevler{*e, *g, *s, *k};
  }();
  return t ? &*t : nullptr;
}

struct YedekKutu {
  const User32* u = nullptr;
  const YedekIslevler* y = nullptr;
  DWORD is = 0;  // the thread that shows the box
  std::atomic<bool> baglamBitti{false};

  void kapat() const {
    y->EnumThreadWindows(
        is,
        [](HWND h, LPARAM l) -> BOOL {
          const auto* k = reinterpret_cast<const YedekKutu*>(l);
          wchar_t sinif[16];
          const int n = k->y->GetClassNameW(h, sinif, 16);
          if (std::wstring_view(sinif, n > 0 ? static_cast<std::size_t>(n) : 0) == L"#32770")
            k->u->PostMessageW(h, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }
};

thread_local const YedekKutu* tYedek = nullptr;

void CALLBACK yedekZamanlayici(HWND, UINT, UINT_PTR, DWORD) {
  if (tYedek != nullptr && tYedek->baglamBitti.load()) tYedek->kapat();
}

// Shows `metin` in a plain OK box that the end of `baglam` closes.
void yedekKutu(const User32& u, const BaglamPtr& baglam, const std::wstring& metin) {
  const YedekIslevler* y = yedekIslevler();
  if (y == nullptr) {  // nothing could close it: the user does
    u.MessageBoxW(nullptr, metin.c_str(), genisBaslik().c_str(), kBilgiStili);
    return;
  }
  auto kutu = std::make_shared<YedekKutu>();
  kutu->u = &u;
  kutu->y = y;
  kutu->is = GetCurrentThreadId();
  tYedek = kutu.get();
  const UINT_PTR zamanlayici = y->SetTimer(nullptr, 0, 250, yedekZamanlayici);
  auto abonelik = baglam->BitinceCagir([kutu] {
    kutu->baglamBitti.store(true);
    kutu->kapat();
  });
  u.MessageBoxW(nullptr, metin.c_str(), genisBaslik().c_str(), kBilgiStili);
  abonelik.Birak();
  if (zamanlayici != 0) y->KillTimer(nullptr, zamanlayici);
  tYedek = nullptr;
}

}  // namespace

MesajKutusuArayuz::MesajKutusuArayuz(const User32* u) : u_(u) {}

Beklenen<const User32*> MesajKutusuArayuz::islevler() const {
  if (u_ != nullptr) return u_;
  return User32Islevleri();
}

OnaySonucu MesajKutusuArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  if (NulVar(soru)) return OnayGosterilemedi;
  auto u = islevler();
  if (!u) return OnayGosterilemedi;
  KutuKilitTutucu kilit(OnayKutusuKilidi(), baglam);
  if (!kilit.Alindi() || baglam->Bitti()) return BaglamaGoreOnay(*baglam);

  const auto sonuc = kancaliKutu(**u, baglam, platform::Genis(soru), kOnayStili, kKabulEt, kReddet, IDNO);
  if (!sonuc) return OnayGosterilemedi;
  if (baglam->Bitti() || SureDoldu(*baglam)) return BaglamaGoreOnay(*baglam);
  if (*sonuc == IDYES) return OnayKabul;
  if (*sonuc == IDNO) return OnayRet;
  return OnayGosterilemedi;
}

std::pair<KodSonucu, Hata> MesajKutusuArayuz::KodGoster(const BaglamPtr& baglam, std::string_view kod) {
  if (NulVar(kod))
    return {KodSecimYok, Hata::Sar("kod penceresi metni çözümlenemedi: ", ErrNulKarakter())};
  return kodPenceresi(baglam, KodPenceresiMetni(kod));
}

std::pair<KodSonucu, Hata> MesajKutusuArayuz::BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) {
  if (NulVar(neden))
    return {KodSecimYok, Hata::Sar("kod penceresi metni çözümlenemedi: ", ErrNulKarakter())};
  return kodPenceresi(baglam, BaglantiYokMetni(neden));
}

std::pair<KodSonucu, Hata> MesajKutusuArayuz::kodPenceresi(const BaglamPtr& baglam, const std::string& tamMetin) {
  auto u = islevler();
  if (!u) return {KodSecimYok, Hata::Sar("kod penceresi gösterilemedi: ", u.hata())};
  KutuKilitTutucu kilit(KodPenceresiKilidi(), baglam);
  if (!kilit.Alindi() || baglam->Bitti()) return {KodSecimYok, {}};

  const std::wstring metin = platform::Genis(tamMetin);
  const auto sonuc = kancaliKutu(**u, baglam, metin, kKodStili, kKapat, kYeniKodUret, IDYES);
  if (!sonuc) {
    // No hook, so no captions: the code in a plain box that the user or the context's end closes.
    yedekKutu(**u, baglam, metin);
    return {KodSecimYok, {}};
  }
  if (baglam->Bitti()) return {KodSecimYok, {}};
  if (*sonuc == IDYES) return {KodKapat, {}};
  if (*sonuc == IDNO) return {KodYenile, {}};
  return {KodSecimYok, Hata::Yeni("kod penceresi gösterilemedi (MessageBoxW " + std::to_string(*sonuc) + ")")};
}

Hata MesajKutusuArayuz::Bilgi(std::string_view metin) {
  if (NulVar(metin)) return ErrNulKarakter();
  auto u = islevler();
  if (!u) return Hata::Sar("bilgi kutusu gösterilemedi: ", u.hata());
  const std::wstring w = platform::Genis(metin);
  if ((*u)->MessageBoxW(nullptr, w.c_str(), genisBaslik().c_str(), kBilgiStili) == 0)
    return platform::SistemHatasi("MessageBoxW başarısız", GetLastError());
  return {};
}

Beklenen<std::unique_ptr<OturumPenceresi>> MesajKutusuArayuz::OturumAc(std::string_view baslik) {
  if (u_ != nullptr) return PencereOturumuAc(baslik, *u_);
  return PencereOturumuAc(baslik);
}

}  // namespace yorvel::ui
