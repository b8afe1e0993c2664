// The lock is the named mutex "Local\VelnorYorvel" (its existence is the lock); the wake-up
// channel is the auto-reset event "Local\VelnorYorvelGoster".
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "ajan/tek_ornek.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::ajan {

namespace {

constexpr const wchar_t* kKilitAdi = L"Local\\VelnorYorvel";
constexpr const wchar_t* kUyandirmaAdi = L"Local\\VelnorYorvelGoster";

struct Olay {
  platform::Tutamak tutamac;
  std::atomic<bool> dur{false};
};

struct Surec {
  std::mutex kilit;
  std::shared_ptr<Olay> olay;
  std::thread dinleyici;
};

Surec& surec() {
  static Surec* s = new Surec;
  return *s;
}

std::shared_ptr<Olay> uyandirmaOlayiKur() {
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, kUyandirmaAdi);
  if (h == nullptr) return nullptr;
  auto olay = std::make_shared<Olay>();
  olay->tutamac = platform::Tutamak(h);
  return olay;
}

}  // namespace

TekOrnekKilidi tekOrnekKilitle() {
  TekOrnekKilidi sonuc;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kKilitAdi);
  if (mutex == nullptr) {
    sonuc.hata = Hata::Sar("tek örnek kilidi oluşturulamadı: ", platform::SistemHatasi("CreateMutexW", GetLastError()));
    return sonuc;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    sonuc.baskaOrnekVar = true;
    return sonuc;
  }
  {
    Surec& s = surec();
    std::lock_guard<std::mutex> k(s.kilit);
    s.olay = uyandirmaOlayiKur();
  }
  sonuc.birak = [mutex] {
    Surec& s = surec();
    std::shared_ptr<Olay> olay;
    std::thread dinleyici;
    {
      std::lock_guard<std::mutex> k(s.kilit);
      olay = std::move(s.olay);
      dinleyici = std::move(s.dinleyici);
    }
    if (olay) olay->dur.store(true);
    if (dinleyici.joinable()) dinleyici.join();
    olay.reset();
    CloseHandle(mutex);
  };
  return sonuc;
}

void tekOrnekDinle(const BaglamPtr& baglam, std::function<void()> eylem) {
  Surec& s = surec();
  std::lock_guard<std::mutex> k(s.kilit);
  if (!s.olay || s.dinleyici.joinable()) return;
  s.dinleyici = std::thread([baglam, olay = s.olay, eylem = std::move(eylem)] {
    while (!baglam->Bitti() && !olay->dur.load()) {
      const DWORD r = WaitForSingleObject(olay->tutamac.Al(), 500);
      if (r == WAIT_TIMEOUT) continue;
      if (r != WAIT_OBJECT_0) return;
      if (!baglam->Bitti() && eylem) eylem();
    }
  });
}

Hata tekOrnekUyandir() {
  HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, kUyandirmaAdi);
  if (h == nullptr) return Hata::Sar("çalışan örneğe ulaşılamadı: ", platform::SistemHatasi("OpenEventW", GetLastError()));
  Hata hata;
  if (!SetEvent(h)) hata = platform::SistemHatasi("SetEvent", GetLastError());
  CloseHandle(h);
  return hata;
}

}  // namespace yorvel::ajan
