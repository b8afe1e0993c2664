// The key store's file operations on Windows. The key directory lies in the user's own profile,
// whose access list already keeps other users out; there is no mode to set.
#include <windows.h>

#include <algorithm>
#include <string>

#include "anahtar/dosya.h"
#include "anahtar/yardim_windows.h"

namespace yorvel::anahtar::ic {

namespace {

// Both separators are accepted in input; YolBirlestir adds a backslash when it adds one.
bool ayracMi(char c) { return c == '\\' || c == '/'; }

// Drops trailing separators, then the last name, then the separators before it, but never the
// first character. "C:\a\b\" gives "C:\a", "\x" gives "\", and a bare "a" gives an empty string.
std::string ustDizin(const std::string& yol) {
  std::size_t son = yol.size();
  while (son > 0 && ayracMi(yol[son - 1])) --son;
  while (son > 0 && !ayracMi(yol[son - 1])) --son;
  while (son > 1 && ayracMi(yol[son - 1])) --son;
  return yol.substr(0, son);
}

bool dizinVar(const std::wstring& yol) {
  DWORD oz = GetFileAttributesW(yol.c_str());
  return oz != INVALID_FILE_ATTRIBUTES && (oz & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Hata dizinOlustur(const std::string& yol) {
  const std::wstring g = Genis(yol);
  if (dizinVar(g)) return {};
  if (CreateDirectoryW(g.c_str(), nullptr)) return {};
  DWORD kod = GetLastError();
  if (kod == ERROR_PATH_NOT_FOUND) {
    const std::string ust = ustDizin(yol);
    // The recursion stops at an empty parent (a single relative name) or at a parent that no
    // longer shrinks.
    if (!ust.empty() && ust != yol) {
      if (Hata e = dizinOlustur(ust)) return e;
      if (CreateDirectoryW(g.c_str(), nullptr)) return {};
      kod = GetLastError();
    }
  }
  // A directory made by someone else in between counts as success; an existing non-directory falls
  // through to the error.
  if (kod == ERROR_ALREADY_EXISTS && dizinVar(g)) return {};
  return SistemHatasi(yol, kod);
}

class WindowsDosyalar final : public Dosyalar {
 public:
  Hata DizinOlustur(const std::string& yol) override { return dizinOlustur(yol); }

  Beklenen<Baytlar> Oku(const std::string& yol) override {
    // Sharing delete lets a writer rename a new file over this one while it is being read.
    HANDLE h = CreateFileW(Genis(yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return SistemHatasi(yol, GetLastError());
    Baytlar veri;
    std::uint8_t tampon[4096];
    Hata hata;
    // Every failure breaks out of the loop instead of returning, so the handle is closed exactly
    // once on each path.
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(h, tampon, sizeof tampon, &n, nullptr)) {
        hata = SistemHatasi(yol, GetLastError());
        break;
      }
      if (n == 0) break;
      // Checked before appending: a file of exactly kEnBuyukDosya bytes is accepted, and one byte
      // more is refused.
      if (veri.size() + n > kEnBuyukDosya) {
        hata = Hata::Yeni(yol + ": dosya çok büyük");
        break;
      }
      veri.insert(veri.end(), tampon, tampon + n);
    }
    CloseHandle(h);
    if (hata) return hata;
    return veri;
  }

  Hata Yaz(const std::string& yol, BaytGorunum veri) override {
    // A leftover from a crash may carry attributes that refuse CREATE_ALWAYS: start afresh.
    const std::wstring g = Genis(yol);
    (void)DeleteFileW(g.c_str());
    // Share mode 0 keeps any other handle off the file while it is written.
    HANDLE h = CreateFileW(g.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return SistemHatasi(yol, GetLastError());
    Hata hata;
    while (!veri.empty() && !hata) {
      DWORD n = 0;
      // Each request is capped at 1 MiB (1u << 20) so the size fits a DWORD; a short write goes on
      // from the n bytes written.
      const DWORD istek = static_cast<DWORD>(std::min<std::size_t>(veri.size(), 1u << 20));
      if (!WriteFile(h, veri.data(), istek, &n, nullptr)) {
        hata = SistemHatasi(yol, GetLastError());
      } else {
        veri = veri.subspan(n);
      }
    }
    // On the disk before the rename makes it the file.
    if (!hata && !FlushFileBuffers(h)) hata = SistemHatasi(yol, GetLastError());
    if (!CloseHandle(h) && !hata) hata = SistemHatasi(yol, GetLastError());
    return hata;
  }

  Hata Tasi(const std::string& kaynak, const std::string& hedef) override {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
    if (!MoveFileExW(Genis(kaynak).c_str(), Genis(hedef).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return SistemHatasi(hedef, GetLastError());
    }
    return {};
  }

  Hata Sil(const std::string& yol) override {
    if (!DeleteFileW(Genis(yol).c_str())) return SistemHatasi(yol, GetLastError());
    return {};
  }
};

}  // namespace

std::shared_ptr<Dosyalar> YerelDosyalar() { return std::make_shared<WindowsDosyalar>(); }

std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string yol(dizin);
  // An empty `dizin` gives `ad` alone, and a directory that already ends in either separator gets
  // no second one.
  if (!yol.empty() && !ayracMi(yol.back())) yol += '\\';
  yol += ad;
  return yol;
}

}  // namespace yorvel::anahtar::ic
