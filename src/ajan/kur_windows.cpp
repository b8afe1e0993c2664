// Installation on Windows: the program goes to %LOCALAPPDATA%\Programs\VelnorYorvel\yorvel.exe,
// start at logon is the value "VelnorYorvel" of the current user's Run key.
#include <windows.h>

#include <vector>

#include "ajan/guvenli_dosya.h"
#include "ajan/kur.h"
#include "platform/metin_windows.h"
#include "platform/ortam.h"
#include "platform/tutamak_windows.h"

namespace yorvel::ajan {

namespace {

// The Run key is opened under HKEY_CURRENT_USER below, so the entry starts the program only for
// this user and needs no administrator rights.
constexpr const wchar_t* kRunAnahtari = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kDegerAdi = L"VelnorYorvel";

// The first GetFullPathNameW call asks only for the buffer size, which includes the terminating
// null; the second fills the buffer and returns the length without it. For example, n=20 gives
// m=19, and the string is cut to 19 characters. On any failure, or if the needed size grew between
// the calls (m >= n), the path is returned unchanged.
std::wstring tamYol(const std::wstring& yol) {
  const DWORD n = GetFullPathNameW(yol.c_str(), 0, nullptr, nullptr);
  if (n == 0) return yol;
  std::wstring tam(n, L'\0');
  const DWORD m = GetFullPathNameW(yol.c_str(), n, tam.data(), nullptr);
  if (m == 0 || m >= n) return yol;
  tam.resize(m);
  return tam;
}

// Copies in 64 KiB chunks. For this synchronous handle, a successful read of zero bytes marks the
// end of the file; a failed read or an error from ekle ends the copy.
Hata kopyala(HANDLE kaynak, const platform::DosyayaEkle& ekle) {
  std::vector<char> tampon(65536);
  for (;;) {
    DWORD okunan = 0;
    if (!ReadFile(kaynak, tampon.data(), static_cast<DWORD>(tampon.size()), &okunan, nullptr)) {
      return platform::SistemHatasi("read", GetLastError());
    }
    if (okunan == 0) return {};
    if (Hata h = ekle(std::string_view(tampon.data(), okunan))) return h;
  }
}

}  // namespace

Beklenen<std::string> kurKopyala() {
  // An unset variable and an empty one are treated alike, and both stop the installation before
  // any file is touched.
  const std::string yerel = platform::OrtamDegeri("LOCALAPPDATA").value_or("");
  if (yerel.empty()) return Hata::Yeni("LOCALAPPDATA tanımsız");
  const std::string hedef = yerel + "\\Programs\\VelnorYorvel\\yorvel.exe";
  if (Hata h = kendiniKopyala(hedef)) return h;
  return hedef;
}

Hata kendiniKopyala(const std::string& hedef) {
  auto calisan = CalisanDosya();
  if (!calisan) return Hata::Sar("çalışan dosya bulunamadı: ", calisan.hata());
  const std::wstring kaynakYolu = tamYol(platform::Genis(*calisan));
  const std::wstring hedefYolu = tamYol(platform::Genis(hedef));
  // The two full paths are compared as exact text; a match means the program already runs from the
  // target, and nothing is copied.
  if (kaynakYolu == hedefYolu) return {};

  // Either slash counts as a separator; a bare file name has no folder part, so no folder is
  // created.
  const std::wstring::size_type ayrac = hedefYolu.find_last_of(L"\\/");
  if (ayrac != std::wstring::npos) {
    if (Hata h = DizinOlustur(platform::Dar(hedefYolu.substr(0, ayrac)), 0755)) return Hata::Sar("hedef dizin oluşturulamadı: ", h);
  }
  // The share flags let others go on reading or deleting the executable while it is open here, but
  // a writer is refused.
  const platform::DosyaTutamak kaynak(CreateFileW(kaynakYolu.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!kaynak) return Hata::Sar("kaynak açılamadı: ", platform::SistemHatasi("open", GetLastError()));

  platform::DegistirmeAdimi adim{};
  const Hata hata = platform::DosyaDegistir(
      platform::Dar(hedefYolu), {.kip = 0755, .geciciSonEk = ".yeni"},
      [&](const platform::DosyayaEkle& ekle) { return kopyala(kaynak.Al(), ekle); }, &adim);
  if (hata) return kopyaHatasi(adim, hata);
  return {};
}

Hata otomatikBaslatYaz(const std::string& yol) {
  platform::AnahtarTutamak anahtar;
  // RegCreateKeyExW opens the Run key or creates it when it does not exist yet, with only the
  // right to set values.
  LSTATUS r = RegCreateKeyExW(HKEY_CURRENT_USER, kRunAnahtari, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              anahtar.Adres(), nullptr);
  if (r != ERROR_SUCCESS) return platform::SistemHatasi("RegCreateKeyExW", static_cast<DWORD>(r));
  // The path is quoted so that a folder name with spaces still starts as one program rather than
  // being split at the first space.
  const std::wstring deger = L"\"" + platform::Genis(yol) + L"\"";
  r = RegSetValueExW(anahtar.Al(), kDegerAdi, 0, REG_SZ, reinterpret_cast<const BYTE*>(deger.c_str()),
                     static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
  if (r != ERROR_SUCCESS) return platform::SistemHatasi("RegSetValueExW", static_cast<DWORD>(r));
  return {};
}

Hata otomatikBaslatSil() {
  platform::AnahtarTutamak anahtar;
  LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, kRunAnahtari, 0, KEY_SET_VALUE, anahtar.Adres());
  // A missing Run key means no entry can exist, which counts as success, as does a missing value
  // below.
  if (r == ERROR_FILE_NOT_FOUND) return {};
  if (r != ERROR_SUCCESS) return platform::SistemHatasi("RegOpenKeyExW", static_cast<DWORD>(r));
  r = RegDeleteValueW(anahtar.Al(), kDegerAdi);
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return platform::SistemHatasi("RegDeleteValueW", static_cast<DWORD>(r));
  return {};
}

}  // namespace yorvel::ajan
