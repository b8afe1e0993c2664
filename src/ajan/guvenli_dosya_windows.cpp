/*
 * Windows versions built on CreateFileW over UTF-16 paths from Genis. The checks in GuvenliOku and
 * GuvenliYaz read the attributes and link count of the opened handle, and
 * FILE_FLAG_OPEN_REPARSE_POINT makes that handle the link itself rather than its target. The `mod`
 * arguments are ignored. Unlike the Linux file, StdinYankisiz keeps no process-wide state: the
 * returned function captures the handle and the previous console mode.
 */
#include <windows.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "ajan/guvenli_dosya.h"
#include "platform/dosya_windows.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::ajan {

Beklenen<std::string> GuvenliOku(const std::string& yol, std::size_t enFazla) {
  // The reparse point itself is opened, not what it points to, and then refused.
  platform::DosyaTutamak h(CreateFileW(platform::Genis(yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
  if (!h) return platform::SistemHatasi("open " + yol, GetLastError());
  BY_HANDLE_FILE_INFORMATION bilgi{};
  // FILE_TYPE_DISK turns away pipes and character devices; one link means no second name.
  if (GetFileType(h.Al()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.Al(), &bilgi) ||
      (bilgi.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      bilgi.nNumberOfLinks != 1) {
    return Hata::Yeni("open " + yol + ": kullanıcının tek adlı düzenli dosyası değil");
  }
  return platform::TumunuOku(h.Al(), yol, enFazla);
}

Hata GuvenliYaz(const std::string& yol, std::string_view icerik, unsigned) {
  // Share mode 0 keeps other handles out while it is open; OPEN_ALWAYS creates the file or opens
  // it without emptying it.
  HANDLE h = CreateFileW(platform::Genis(yol).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return platform::SistemHatasi("open " + yol, GetLastError());
  BY_HANDLE_FILE_INFORMATION bilgi{};
  Hata hata;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &bilgi) ||
      (bilgi.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      bilgi.nNumberOfLinks != 1) {
    hata = Hata::Yeni("open " + yol + ": kullanıcının tek adlı düzenli dosyası değil");
  } else if (!SetEndOfFile(h)) {  // the new file pointer is 0: empties it
    hata = platform::SistemHatasi("truncate " + yol, GetLastError());
  }
  // Written only when the checks and truncation succeeded.
  if (!hata) hata = platform::TumunuYaz(h, yol, icerik);
  // The handle is always closed; a close error counts only when nothing failed before.
  if (!CloseHandle(h) && !hata) hata = platform::SistemHatasi("close " + yol, GetLastError());
  return hata;
}

Hata DizinOlustur(const std::string& yol, unsigned) {
  if (yol.empty()) return Hata::Yeni("mkdir: boş yol");
  // Parents that exist (or cannot be created, such as a drive or a share root) are passed over;
  // only the end result counts.
  DWORD sonHata = ERROR_SUCCESS;
  // For "C:\a\b": "C:" is skipped for its ':', then "C:\a" and "C:\a\b" are created.
  for (size_t i = 0; i <= yol.size(); ++i) {
    if (i < yol.size() && yol[i] != '\\' && yol[i] != '/') continue;
    const std::string parca = yol.substr(0, i);
    if (parca.empty() || parca.back() == ':') continue;
    // Only the last error is kept, such as ERROR_ALREADY_EXISTS for a parent that exists.
    if (!CreateDirectoryW(platform::Genis(parca).c_str(), nullptr)) sonHata = GetLastError();
  }
  const DWORD oz = GetFileAttributesW(platform::Genis(yol).c_str());
  // The last creation error is a better reason than the attribute lookup's own.
  if (oz == INVALID_FILE_ATTRIBUTES) return platform::SistemHatasi("mkdir " + yol, sonHata != ERROR_SUCCESS ? sonHata : GetLastError());
  if ((oz & FILE_ATTRIBUTE_DIRECTORY) == 0) return platform::SistemHatasi("mkdir " + yol, ERROR_DIRECTORY);
  return {};
}

Beklenen<std::string> CalisanDosya() {
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) return platform::SistemHatasi("GetModuleFileNameW", GetLastError());
    // A result that fills the buffer may be cut short, so the buffer grows.
    if (n < tampon.size()) return platform::Dar(std::wstring_view(tampon.data(), n));
    // Growth goes 260, 520 and so on up to 33280; a result that still fills it is an error.
    if (tampon.size() >= 32768) return platform::SistemHatasi("GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER);
    tampon.resize(tampon.size() * 2);
  }
}

Beklenen<std::size_t> StdinOku(char* tampon, std::size_t n) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return Hata::Yeni("standart girdi yok");
  DWORD okunan = 0;
  // Capped at 0x40000000 so the count fits in a DWORD.
  const DWORD en = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  if (!ReadFile(h, tampon, en, &okunan, nullptr)) {
    const DWORD no = GetLastError();
    if (no == ERROR_BROKEN_PIPE) return std::size_t{0};  // the writer closed the pipe: end of input
    return platform::SistemHatasi("read stdin", no);
  }
  return static_cast<std::size_t>(okunan);
}

std::function<void()> StdinYankisiz() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD kip = 0;
  // Not a console: the returned function does nothing.
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &kip)) return [] {};
  if (!SetConsoleMode(h, kip & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) return [] {};
  return [h, kip] {
    SetConsoleMode(h, kip);
    DWORD yazilan = 0;
    HANDLE cikti = GetStdHandle(STD_OUTPUT_HANDLE);
    // Echo was off, so the Enter the user typed was not shown; this ends the line.
    if (cikti != nullptr && cikti != INVALID_HANDLE_VALUE) WriteFile(cikti, "\r\n", 2, &yazilan, nullptr);
  };
}

}  // namespace yorvel::ajan
