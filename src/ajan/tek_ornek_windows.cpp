// The lock is the ownership of the named mutex "Local\VelnorYorvel" (not its existence: a losing
// starter's brief handle must not make a third start lose while the first exits); an abandoned
// mutex, whose owner ended without releasing it, is taken over. The wake-up channel is the
// auto-reset event "Local\VelnorYorvelGoster", made before the lock is taken so that a starter
// who finds the lock held also finds the channel. The lock belongs to the thread that took it (the
// main thread), which also releases it.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "ajan/tek_ornek.h"
#include "platform/islev_windows.h"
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
  bool tutuluyor = false;  // this process holds the lock (the mutex would let its thread in again)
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
  Surec& ortak = surec();
  {
    std::lock_guard<std::mutex> k(ortak.kilit);
    if (ortak.tutuluyor) {
      sonuc.baskaOrnekVar = true;
      return sonuc;
    }
  }
  std::shared_ptr<Olay> uyandirma = uyandirmaOlayiKur();  // without it the agent runs, only unwakeable
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kKilitAdi);
  if (mutex == nullptr) {
    sonuc.hata = Hata::Sar("tek örnek kilidi oluşturulamadı: ", platform::SistemHatasi("CreateMutexW", GetLastError()));
    return sonuc;
  }
  const DWORD r = WaitForSingleObject(mutex, 0);
  if (r == WAIT_TIMEOUT) {
    CloseHandle(mutex);
    sonuc.baskaOrnekVar = true;
    return sonuc;
  }
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
    sonuc.hata = Hata::Sar("tek örnek kilidi alınamadı: ", platform::SistemHatasi("WaitForSingleObject", GetLastError()));
    CloseHandle(mutex);
    return sonuc;
  }
  {
    std::lock_guard<std::mutex> k(ortak.kilit);
    ortak.tutuluyor = true;
    ortak.olay = std::move(uyandirma);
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
    // Only the taking thread can release it; elsewhere the mutex stays owned until that thread
    // ends and is then abandoned, which the next start accepts.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    std::lock_guard<std::mutex> k(s.kilit);
    s.tutuluyor = false;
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
  // Windows lets only the process the user is working with bring a window to the front: this
  // start, launched by the user, hands that right on, so that the running instance's code window
  // comes to the front and does not just flash in the task bar.
  static const auto izinVer =
      platform::SistemIslevi<decltype(&::AllowSetForegroundWindow)>(L"user32.dll", "AllowSetForegroundWindow");
  if (izinVer) (*izinVer)(ASFW_ANY);
  Hata hata;
  if (!SetEvent(h)) hata = platform::SistemHatasi("SetEvent", GetLastError());
  CloseHandle(h);
  return hata;
}

}  // namespace yorvel::ajan
