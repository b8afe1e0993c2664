#include "ui/mesaj_kutusu_windows.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/metin_windows.h"
#include "ui/kutu_kilidi.h"
#include "ui/oturum_penceresi_windows.h"
#include "ui/ortak.h"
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
  std::atomic<HWND> pencere{nullptr};
  std::atomic<bool> baglamBitti{false};
  std::atomic<bool> gonderildi{false};
  std::atomic<bool> dondu{false};  // MessageBoxW has returned

  // Posts the closing command once, to a box that is still up.
  void kapat() {
    HWND p = pencere.load();
    if (p == nullptr || dondu.load() || gonderildi.exchange(true)) return;
    u->PostMessageW(p, WM_COMMAND, kapatan, 0);
  }
};

// The box of this thread's current call; the hook is installed for this thread only.
thread_local Kutu* tKutu = nullptr;

LRESULT CALLBACK cbtIslevi(int kod, WPARAM w, LPARAM l) {
  Kutu* k = tKutu;
  HWND p = reinterpret_cast<HWND>(w);
  // Only this thread's box, the first time it is activated: when a window of this thread goes
  // while the box closes, the system hands the activation on from this thread to the window behind
  // it, which may be another thread's box (the code window's going activates the consent box).
  if (k != nullptr && kod == HCBT_ACTIVATE && k->pencere.load() == nullptr &&
      k->u->GetWindowThreadProcessId(p, nullptr) == GetCurrentThreadId()) {
    k->pencere.store(p);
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
  kutu->dondu.store(true);
  abonelik.Birak();
  u.UnhookWindowsHookEx(kanca);
  tKutu = nullptr;
  return sonuc;
}

}  // namespace

OnaySonucu MesajKutusuArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  if (NulVar(soru)) return OnayGosterilemedi;
  auto u = User32Islevleri();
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
  auto u = User32Islevleri();
  if (!u) return {KodSecimYok, Hata::Sar("kod penceresi gösterilemedi: ", u.hata())};
  KutuKilitTutucu kilit(KodPenceresiKilidi(), baglam);
  if (!kilit.Alindi() || baglam->Bitti()) return {KodSecimYok, {}};

  const std::wstring metin = platform::Genis(tamMetin);
  const auto sonuc = kancaliKutu(**u, baglam, metin, kKodStili, kKapat, kYeniKodUret, IDYES);
  if (!sonuc) {
    // No hook, so no captions and no way to close the box: the code in a plain box that the user
    // dismisses.
    (*u)->MessageBoxW(nullptr, metin.c_str(), genisBaslik().c_str(), kBilgiStili);
    return {KodSecimYok, {}};
  }
  if (baglam->Bitti()) return {KodSecimYok, {}};
  if (*sonuc == IDYES) return {KodKapat, {}};
  if (*sonuc == IDNO) return {KodYenile, {}};
  return {KodSecimYok, Hata::Yeni("kod penceresi gösterilemedi (MessageBoxW " + std::to_string(*sonuc) + ")")};
}

Hata MesajKutusuArayuz::Bilgi(std::string_view metin) {
  if (NulVar(metin)) return ErrNulKarakter();
  auto u = User32Islevleri();
  if (!u) return Hata::Sar("bilgi kutusu gösterilemedi: ", u.hata());
  const std::wstring w = platform::Genis(metin);
  if ((*u)->MessageBoxW(nullptr, w.c_str(), genisBaslik().c_str(), kBilgiStili) == 0)
    return platform::SistemHatasi("MessageBoxW başarısız", GetLastError());
  return {};
}

Beklenen<std::unique_ptr<OturumPenceresi>> MesajKutusuArayuz::OturumAc(std::string_view baslik) {
  return PencereOturumuAc(baslik);
}

}  // namespace yorvel::ui
