// The key directory on Windows. It lies in the user's own profile, whose access list already keeps
// other users out; there is no mode to set.
#include <windows.h>

#include <string>

#include "anahtar/anahtar_dosyalari.h"
#include "platform/dosya_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::anahtar::ic {

namespace {

bool dizinVar(const std::wstring& yol) {
  DWORD oz = GetFileAttributesW(yol.c_str());
  return oz != INVALID_FILE_ATTRIBUTES && (oz & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Hata ozelDizinOlustur(const std::string& yol) {
  const std::wstring g = platform::Genis(yol);
  if (dizinVar(g)) return {};
  if (CreateDirectoryW(g.c_str(), nullptr)) return {};
  DWORD kod = GetLastError();
  if (kod == ERROR_PATH_NOT_FOUND) {
    const std::string ust = platform::UstDizin(yol);
    if (ust != "." && ust != yol) {
      if (Hata e = ozelDizinOlustur(ust)) return e;
      if (CreateDirectoryW(g.c_str(), nullptr)) return {};
      kod = GetLastError();
    }
  }
  if (kod == ERROR_ALREADY_EXISTS && dizinVar(g)) return {};
  return platform::DosyaHatasi(yol, kod);
}

}  // namespace yorvel::anahtar::ic
