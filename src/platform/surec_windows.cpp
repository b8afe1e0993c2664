// Child processes on Windows: CreateProcessW with a command line quoted for the C runtime's
// argument rules, never through cmd.exe. The child starts suspended and is put into a job object
// of its own before it runs, so that terminating the job ends whatever the child started too; the
// job is also killed when its last handle closes. The output pipe is read while waiting on the
// process and on an event that the context's end sets. Only the pipe and the null device handles
// are inherited, whatever other threads create at the same time.
//
// The job holds only what the child and its descendants start themselves. Work that a program
// hands to a system service runs outside it: the package manager passes an installer package to
// the Windows Installer service, whose installation cancelling cannot stop (it ends the package
// manager; the service finishes or rolls back that package on its own).
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/metin_windows.h"
#include "platform/surec.h"
#include "platform/tutamak_windows.h"

namespace yorvel::platform {
namespace {

constexpr DWORD kBoruBoyu = 64 * 1024;  // the pipes' buffer size, also the longest input text

// One argument written so that CommandLineToArgvW and the C runtime read it back unchanged.
void argumanEkle(std::wstring& satir, const std::wstring& a) {
  if (!satir.empty()) satir += L' ';
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    satir += a;
    return;
  }
  satir += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t ters = 0;
    while (i < a.size() && a[i] == L'\\') {
      ++i;
      ++ters;
    }
    if (i == a.size()) {
      satir.append(ters * 2, L'\\');  // doubled, so the closing quote stays a quote
      break;
    }
    if (a[i] == L'"') {
      satir.append(ters * 2 + 1, L'\\');
    } else {
      satir.append(ters, L'\\');
    }
    satir += a[i];
  }
  satir += L'"';
}

bool ortamdanSilinir(const std::string& ad, const SurecIstegi& istek) {
  for (const auto& s : istek.ortamSil)
    if (ad == s) return true;
  for (const auto& o : istek.ortamOnekSil)
    if (ad.compare(0, o.size(), o) == 0) return true;
  for (const auto& [a, d] : istek.ortamAyarla)
    if (ad == a) return true;
  return false;
}

// The child's environment block, or empty when it inherits this process's unchanged.
std::wstring ortamBlogu(const SurecIstegi& istek) {
  std::wstring blok;
  if (istek.ortamSil.empty() && istek.ortamOnekSil.empty() && istek.ortamAyarla.empty()) return blok;
  wchar_t* ortam = GetEnvironmentStringsW();
  for (const wchar_t* e = ortam; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
    std::wstring_view satir(e);
    auto esit = satir.find(L'=', 1);  // names of the hidden per-drive entries start with '='
    if (esit == std::wstring_view::npos || ortamdanSilinir(Dar(satir.substr(0, esit)), istek)) continue;
    blok.append(satir);
    blok.push_back(L'\0');
  }
  if (ortam != nullptr) FreeEnvironmentStringsW(ortam);
  for (const auto& [a, d] : istek.ortamAyarla) {
    blok += Genis(a + "=" + d);
    blok.push_back(L'\0');
  }
  blok.push_back(L'\0');
  return blok;
}

class WindowsSurec final : public Surec {
 public:
  WindowsSurec(Tutamak is, Tutamak surec, DosyaTutamak girdi, DosyaTutamak cikti, bool ciktiSonu)
      : is_(std::move(is)),
        surec_(std::move(surec)),
        girdi_(std::move(girdi)),
        cikti_(std::move(cikti)),
        ciktiSonu_(ciktiSonu) {}
  ~WindowsSurec() override {
    if (!toplandi_) {
      oldur();
      WaitForSingleObject(surec_.Al(), 5000);
    }
  }

  SurecSonucu Bekle(const BaglamPtr& baglam) override;
  Hata Yaz(std::string_view veri) override;

 private:
  void oldur() {
    if (!is_ || !TerminateJobObject(is_.Al(), 1)) TerminateProcess(surec_.Al(), 1);
  }
  void ciktiOku();

  Tutamak is_;  // null when the child could not be put into a job: then only it is killed
  Tutamak surec_;
  DosyaTutamak girdi_, cikti_;
  const bool ciktiSonu_;
  bool toplandi_ = false;
  SurecSonucu sonuc_;
};

void WindowsSurec::ciktiOku() {
  char tampon[4096];
  while (cikti_) {
    DWORD var = 0, n = 0;
    // A pipe whose writers are all gone fails the peek: nothing more will come.
    if (!PeekNamedPipe(cikti_.Al(), nullptr, 0, nullptr, &var, nullptr)) break;
    if (var == 0) return;
    if (!ReadFile(cikti_.Al(), tampon, std::min<DWORD>(var, sizeof tampon), &n, nullptr) || n == 0) break;
    if (ciktiSonu_) {
      sonuc_.cikti.append(tampon, n);
      if (sonuc_.cikti.size() > kEnCokCikti) sonuc_.cikti.erase(0, sonuc_.cikti.size() - kEnCokCikti);
    } else {
      sonuc_.cikti.append(tampon, std::min<std::size_t>(kEnCokCikti - sonuc_.cikti.size(), n));
    }
  }
  cikti_.Sifirla();
}

SurecSonucu WindowsSurec::Bekle(const BaglamPtr& baglam) {
  if (toplandi_) return sonuc_;
  // Shared with the callback, which may still be running when the waiting ends.
  auto uyandirici = std::make_shared<Tutamak>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto abonelik = baglam->BitinceCagir([uyandirici] {
    if (*uyandirici) SetEvent(uyandirici->Al());
  });
  while (true) {
    ciktiOku();
    if (baglam->Bitti()) {
      sonuc_.baglamBitti = true;
      oldur();
      WaitForSingleObject(surec_.Al(), 5000);
      break;
    }
    HANDLE h[2] = {surec_.Al(), uyandirici->Al()};
    const DWORD sayi = *uyandirici ? 2 : 1;
    // The pipe is read between waits; without the wake-up event the context is polled too.
    const DWORD sure = (cikti_ || !*uyandirici) ? 50 : INFINITE;
    const DWORD r = WaitForMultipleObjects(sayi, h, FALSE, sure);
    if (r == WAIT_OBJECT_0) {
      DWORD kod = 0;
      if (GetExitCodeProcess(surec_.Al(), &kod))
        sonuc_.cikisKodu = static_cast<int>(kod);
      else
        sonuc_.hata = SistemHatasi("süreç çıkış kodu okunamadı", GetLastError());
      break;
    }
    if (r == WAIT_FAILED) {
      sonuc_.hata = SistemHatasi("süreç beklenemedi", GetLastError());
      oldur();
      break;
    }
  }
  ciktiOku();
  cikti_.Sifirla();
  toplandi_ = true;
  return sonuc_;
}

Hata WindowsSurec::Yaz(std::string_view veri) {
  if (!girdi_) return Hata::Yeni("sürecin girdisi yok");
  if (veri.size() > kBoruBoyu) return Hata::Yeni("sürece yazılamadı: metin borudan uzun");
  // The pipe is in no-wait mode: a write takes what fits. The rest follows while the child makes
  // room; a text that stops part-way is reported, and the input closed, so that no later text
  // continues its broken line.
  std::size_t yazilan = 0;
  while (yazilan < veri.size()) {
    DWORD n = 0;
    if (!WriteFile(girdi_.Al(), veri.data() + yazilan, static_cast<DWORD>(veri.size() - yazilan), &n, nullptr))
      return SistemHatasi("sürece yazılamadı", GetLastError());
    if (n == 0) break;
    yazilan += n;
  }
  if (yazilan == veri.size()) return {};
  if (yazilan == 0) return Hata::Yeni("sürecin girdisi dolu");
  girdi_.Sifirla();
  return Hata::Yeni("sürecin girdisi doldu: " + std::to_string(yazilan) + "/" + std::to_string(veri.size()) +
                    " bayt yazıldı, girdi kapatıldı");
}

DosyaTutamak nulAc(DWORD erisim) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return DosyaTutamak(CreateFileW(L"NUL", erisim, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                                  0, nullptr));
}

// A pipe whose child end is inheritable and whose own end is not.
Hata boruAc(DosyaTutamak& bizim, DosyaTutamak& cocuk, bool cocukOkur) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE oku = nullptr, yaz = nullptr;
  if (!CreatePipe(&oku, &yaz, &sa, kBoruBoyu)) return SistemHatasi("boru açılamadı", GetLastError());
  bizim = DosyaTutamak(cocukOkur ? yaz : oku);
  cocuk = DosyaTutamak(cocukOkur ? oku : yaz);
  SetHandleInformation(bizim.Al(), HANDLE_FLAG_INHERIT, 0);
  return {};
}

Tutamak isNesnesi() {
  Tutamak is(CreateJobObjectW(nullptr, nullptr));
  if (!is) return is;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION bilgi{};
  bilgi.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(is.Al(), JobObjectExtendedLimitInformation, &bilgi, sizeof bilgi))
    is.Sifirla();
  return is;
}

class WindowsCalistirici final : public SurecCalistirici {
 public:
  Beklenen<std::unique_ptr<Surec>> Baslat(const SurecIstegi& istek) override;
  bool ProgramVar(std::string_view ad) override {
    if (ad.empty()) return false;
    const std::wstring g = Genis(ad);
    if (g.find_first_of(L"\\/") != std::wstring::npos) {
      const DWORD o = GetFileAttributesW(g.c_str());
      return o != INVALID_FILE_ATTRIBUTES && (o & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    wchar_t yol[MAX_PATH];
    return SearchPathW(nullptr, g.c_str(), L".exe", MAX_PATH, yol, nullptr) > 0;
  }
  std::string Ortam(std::string_view ad) override {
    const std::wstring g = Genis(ad);
    std::wstring deger(256, L'\0');
    while (true) {
      const DWORD n = GetEnvironmentVariableW(g.c_str(), deger.data(), static_cast<DWORD>(deger.size()));
      if (n == 0) return {};
      if (n < deger.size()) {
        deger.resize(n);
        return Dar(deger);
      }
      deger.resize(n);
    }
  }
};

Beklenen<std::unique_ptr<Surec>> WindowsCalistirici::Baslat(const SurecIstegi& istek) {
  if (istek.argumanlar.empty()) return Hata::Yeni("başlatılacak program yok");
  for (const auto& a : istek.argumanlar)
    if (a.find('\0') != std::string::npos) return Hata::Yeni("argüman NUL karakteri içeriyor");

  DosyaTutamak girdiBizim, girdiCocuk, ciktiBizim, ciktiCocuk, hataCocuk;
  if (istek.girdiYaz) {
    if (Hata h = boruAc(girdiBizim, girdiCocuk, true)) return h;
    // Without no-wait mode a child that stops reading would hold Yaz for ever.
    DWORD kip = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!SetNamedPipeHandleState(girdiBizim.Al(), &kip, nullptr, nullptr))
      return SistemHatasi("süreç girdisi hazırlanamadı", GetLastError());
  } else {
    girdiCocuk = nulAc(GENERIC_READ);
  }
  if (istek.ciktiOku) {
    if (Hata h = boruAc(ciktiBizim, ciktiCocuk, false)) return h;
  } else {
    ciktiCocuk = nulAc(GENERIC_WRITE);
  }
  if (!(istek.ciktiOku && istek.hataCiktisiDa)) hataCocuk = nulAc(GENERIC_WRITE);
  if (!girdiCocuk || !ciktiCocuk) return SistemHatasi("süreç girdisi açılamadı", GetLastError());
  HANDLE hata = hataCocuk ? hataCocuk.Al() : ciktiCocuk.Al();

  std::vector<HANDLE> miras{girdiCocuk.Al(), ciktiCocuk.Al()};
  if (hataCocuk) miras.push_back(hataCocuk.Al());
  SIZE_T boy = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &boy);
  std::vector<unsigned char> liste(boy);
  auto* ozellikler = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(liste.data());
  if (!InitializeProcThreadAttributeList(ozellikler, 1, 0, &boy))
    return SistemHatasi("süreç özellikleri hazırlanamadı", GetLastError());
  struct ListeSil {
    LPPROC_THREAD_ATTRIBUTE_LIST l;
    ~ListeSil() { DeleteProcThreadAttributeList(l); }
  } listeSil{ozellikler};
  if (!UpdateProcThreadAttribute(ozellikler, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, miras.data(),
                                 miras.size() * sizeof(HANDLE), nullptr, nullptr))
    return SistemHatasi("süreç özellikleri hazırlanamadı", GetLastError());

  STARTUPINFOEXW bilgi{};
  bilgi.StartupInfo.cb = sizeof bilgi;
  bilgi.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  bilgi.StartupInfo.hStdInput = girdiCocuk.Al();
  bilgi.StartupInfo.hStdOutput = ciktiCocuk.Al();
  bilgi.StartupInfo.hStdError = hata;
  bilgi.lpAttributeList = ozellikler;
  DWORD bayrak = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (istek.pencereGizli) {
    bilgi.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    bilgi.StartupInfo.wShowWindow = SW_HIDE;
    bayrak |= CREATE_NO_WINDOW;
  }

  std::wstring satir;
  for (const auto& a : istek.argumanlar) argumanEkle(satir, Genis(a));
  const std::wstring program = Genis(istek.argumanlar[0]);
  // A path is run as it is; a bare name is looked up by the system's rules.
  const bool yolVar = program.find_first_of(L"\\/") != std::wstring::npos;
  std::wstring ortam = ortamBlogu(istek);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(yolVar ? program.c_str() : nullptr, satir.data(), nullptr, nullptr, TRUE, bayrak,
                      ortam.empty() ? nullptr : ortam.data(), nullptr, &bilgi.StartupInfo, &pi))
    return SistemHatasi(istek.argumanlar[0] + " başlatılamadı", GetLastError());
  Tutamak surec(pi.hProcess), is_parcacigi(pi.hThread);

  // A system without nested jobs refuses a child of a process that is in a job already: the child
  // then runs on its own, and only it is killed.
  Tutamak is = isNesnesi();
  if (is && !AssignProcessToJobObject(is.Al(), surec.Al())) is.Sifirla();
  if (ResumeThread(is_parcacigi.Al()) == static_cast<DWORD>(-1)) {
    const DWORD no = GetLastError();
    TerminateProcess(surec.Al(), 1);
    return SistemHatasi(istek.argumanlar[0] + " başlatılamadı", no);
  }
  return std::unique_ptr<Surec>(std::make_unique<WindowsSurec>(std::move(is), std::move(surec),
                                                               std::move(girdiBizim), std::move(ciktiBizim),
                                                               istek.ciktiSonu));
}

}  // namespace

std::shared_ptr<SurecCalistirici> YerelSurecCalistirici() {
  return std::make_shared<WindowsCalistirici>();
}

}  // namespace yorvel::platform
