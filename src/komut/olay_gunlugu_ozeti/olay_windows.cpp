// The event log of "olay_gunlugu_ozeti" on Windows: the channel "System" of the local computer
// through wevtapi.dll, whose five functions are resolved on first use.
#include <windows.h>
#include <winevt.h>

#include <algorithm>
#include <array>
#include <string>

#include "komut/olay_gunlugu_ozeti/olay.h"
#include "platform/islev_windows.h"

namespace yorvel::komut {
namespace {

using EvtQueryFn = EVT_HANDLE(WINAPI*)(EVT_HANDLE, LPCWSTR, LPCWSTR, DWORD);
using EvtNextFn = BOOL(WINAPI*)(EVT_HANDLE, DWORD, EVT_HANDLE*, DWORD, DWORD, PDWORD);
using EvtRenderFn = BOOL(WINAPI*)(EVT_HANDLE, EVT_HANDLE, DWORD, DWORD, PVOID, PDWORD, PDWORD);
using EvtCreateRenderContextFn = EVT_HANDLE(WINAPI*)(DWORD, LPCWSTR*, DWORD);
using EvtCloseFn = BOOL(WINAPI*)(EVT_HANDLE);

constexpr DWORD kSorguBayraklari = 0x1201;  // channel path, newest first, tolerate query errors
constexpr DWORD kBaglamSistem = 1;          // EvtRenderContextSystem
constexpr DWORD kOlayDegerleri = 0;         // EvtRenderEventValues
// Timeout in milliseconds that each EvtNext call waits for events.
constexpr DWORD kBeklemeMs = 2000;
// Index of the creation time among the rendered system values.
constexpr DWORD kSistemZamanSirasi = 8;     // EvtSystemTimeCreated
constexpr DWORD kDosyaZamaniTuru = 17;      // EvtVarTypeFileTime

// The time bound is written into each filter string and is not derived from kOlayPenceresi.
const wchar_t* wtOlaySorguMetni(OlaySorgusu sorgu) {
  switch (sorgu) {
    case OlaySorgusu::MaviEkran:
      return L"*[System[(EventID=1001) and Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting' "
             L"or @Name='BugCheck'] and TimeCreated[timediff(@SystemTime) <= 259200000]]]";
    case OlaySorgusu::BeklenmedikKapanma:
      return L"*[System[TimeCreated[timediff(@SystemTime) <= 259200000] and ((EventID=41 and "
             L"Provider[@Name='Microsoft-Windows-Kernel-Power']) or (EventID=6008 and "
             L"Provider[@Name='EventLog']))]]";
    case OlaySorgusu::PlanliKapanma:
      return L"*[System[TimeCreated[timediff(@SystemTime) <= 259200000] and (EventID=1074) and "
             L"Provider[@Name='User32' or @Name='Microsoft-Windows-User32']]]";
    case OlaySorgusu::KritikHata:
      return L"*[System[TimeCreated[timediff(@SystemTime) <= 259200000] and (Level=1 or Level=2)]]";
  }
  // Reached only for a value outside the four enumerators.
  return L"";
}

struct wtOlayIslevleri {
  EvtQueryFn query = nullptr;
  EvtNextFn next = nullptr;
  EvtRenderFn render = nullptr;
  EvtCreateRenderContextFn createRenderContext = nullptr;
  EvtCloseFn close = nullptr;
};

// All five functions, in this order, or the first that cannot be found.
Beklenen<wtOlayIslevleri> wtOlayApiHazir() {
  wtOlayIslevleri f;
  const wchar_t* dll = L"wevtapi.dll";
  auto q = platform::SistemIslevi<EvtQueryFn>(dll, "EvtQuery");
  if (!q) return q.hata();
  auto n = platform::SistemIslevi<EvtNextFn>(dll, "EvtNext");
  if (!n) return n.hata();
  auto r = platform::SistemIslevi<EvtRenderFn>(dll, "EvtRender");
  if (!r) return r.hata();
  auto c = platform::SistemIslevi<EvtCreateRenderContextFn>(dll, "EvtCreateRenderContext");
  if (!c) return c.hata();
  auto k = platform::SistemIslevi<EvtCloseFn>(dll, "EvtClose");
  if (!k) return k.hata();
  f.query = *q;
  f.next = *n;
  f.render = *r;
  f.createRenderContext = *c;
  f.close = *k;
  return f;
}

// The creation time of an event from its system values, or none.
std::optional<OlayAni> wtOlayZamanOku(const wtOlayIslevleri& f, EVT_HANDLE baglam, EVT_HANDLE olay) {
  // A fixed buffer; if the values do not fit, render fails and no time is read.
  std::array<EVT_VARIANT, 4096 / sizeof(EVT_VARIANT)> degerler{};
  DWORD kullanilan = 0, ozellikSayisi = 0;
  if (!f.render(baglam, olay, kOlayDegerleri, static_cast<DWORD>(sizeof degerler), degerler.data(),
                &kullanilan, &ozellikSayisi)) {
    return std::nullopt;
  }
  // Index 8 must exist before it is read below.
  if (ozellikSayisi < 9 || ozellikSayisi > 64) return std::nullopt;
  const EVT_VARIANT& zaman = degerler[kSistemZamanSirasi];
  // The type is checked before the FileTimeVal member of the union is read.
  if (zaman.Type != kDosyaZamaniTuru) return std::nullopt;
  return DosyaZamaniAn(zaman.FileTimeVal);
}

// Owns one query handle and an optional render context, and closes both when destroyed.
class wtOlayAkisi final : public OlayAkisi {
 public:
  wtOlayAkisi(const wtOlayIslevleri& f, EVT_HANDLE sorgu, EVT_HANDLE baglam)
      : f_(f), sorgu_(sorgu), baglam_(baglam) {}
  wtOlayAkisi(const wtOlayAkisi&) = delete;
  wtOlayAkisi& operator=(const wtOlayAkisi&) = delete;
  ~wtOlayAkisi() override {
    if (baglam_ != nullptr) f_.close(baglam_);
    f_.close(sorgu_);
  }

  OlayParti Sonraki(std::size_t enCok, bool zamanIste) override {
    OlayParti parti;
    std::array<EVT_HANDLE, kOlayPartisi> olaylar{};
    // At most 32 per fetch, whatever enCok asks, because the handle array has that size.
    const DWORD istenen = static_cast<DWORD>(std::min(enCok, olaylar.size()));
    DWORD donen = 0;
    // A failed fetch, including the end of the results or a timeout, returns sayi 0, which
    // wtOlaySay treats as the end.
    if (!f_.next(sorgu_, istenen, olaylar.data(), kBeklemeMs, 0, &donen)) return parti;
    // The clamp keeps the loop below inside the handle array.
    donen = std::min(donen, istenen);
    for (DWORD i = 0; i < donen; ++i) {
      // Only events up to the first one that yields a time are rendered; the rest are only closed.
      if (zamanIste && baglam_ != nullptr && !parti.zaman) {
        parti.zaman = wtOlayZamanOku(f_, baglam_, olaylar[i]);
      }
      // Every returned event handle is closed, whether or not its time was read.
      f_.close(olaylar[i]);
    }
    parti.sayi = donen;
    return parti;
  }

 private:
  // Held by value, so the stream's function pointers do not depend on the log object living on.
  const wtOlayIslevleri f_;
  EVT_HANDLE sorgu_;
  EVT_HANDLE baglam_;
};

class wtOlayGunlugu final : public OlayGunlugu {
 public:
  explicit wtOlayGunlugu(const wtOlayIslevleri& f) : f_(f) {}

  Beklenen<std::unique_ptr<OlayAkisi>> Sorgula(OlaySorgusu sorgu, bool zamanOku) override {
    // A null session means the local computer.
    EVT_HANDLE q = f_.query(nullptr, L"System", wtOlaySorguMetni(sorgu), kSorguBayraklari);
    if (q == nullptr) return Hata::Yeni("komut: olay sorgusu açılamadı");
    // Without a render context the query is still counted; only no time is read.
    EVT_HANDLE baglam = zamanOku ? f_.createRenderContext(0, nullptr, kBaglamSistem) : nullptr;
    return std::unique_ptr<OlayAkisi>(new wtOlayAkisi(f_, q, baglam));
  }

 private:
  const wtOlayIslevleri f_;
};

class WindowsOlayOkuyucu final : public OlayOkuyucu {
 public:
  std::string KaynakAdi() override { return "wevtapi"; }
  // The window comes from the query strings, so the given instant is not used here.
  Beklenen<std::unique_ptr<OlayGunlugu>> Ac(OlayAni) override {
    auto f = wtOlayApiHazir();
    if (!f) return f.hata();
    return std::unique_ptr<OlayGunlugu>(new wtOlayGunlugu(*f));
  }
};

}  // namespace

std::shared_ptr<OlayOkuyucu> YerelOlayOkuyucu() { return std::make_shared<WindowsOlayOkuyucu>(); }

}  // namespace yorvel::komut
