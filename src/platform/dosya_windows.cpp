/*
 * Provides the Windows file primitives: whole reads and writes on handles, capped reads,
 * create-only writes through a temporary with a per-process suffix, deletion and path splitting
 * with either separator. DosyaHatasi turns missing and taken names into wraps of the static error
 * objects, so callers recognise them the same way as on Linux. DosyaOlustur writes, flushes and
 * closes the temporary before it moves it to a name that must still be free.
 */
#include "platform/dosya_windows.h"

#include <atomic>
#include <cstdio>

#include "platform/dosya.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::platform {

const Hata& ErrDosyaYok() {
  static const Hata h = Hata::Yeni("dosya yok");
  return h;
}

const Hata& ErrDosyaVar() {
  static const Hata h = Hata::Yeni("dosya zaten var");
  return h;
}

const Hata& ErrDosyaBuyuk() {
  static const Hata h = Hata::Yeni("dosya çok büyük");
  return h;
}

Hata DosyaHatasi(std::string_view once, DWORD kod) {
  // Both codes count as missing, so a missing folder on the way is recognised just like a missing
  // file.
  if (kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND) {
    return Hata::Sar(std::string(once) + ": ", ErrDosyaYok());
  }
  if (kod == ERROR_ALREADY_EXISTS || kod == ERROR_FILE_EXISTS) {
    return Hata::Sar(std::string(once) + ": ", ErrDosyaVar());
  }
  return SistemHatasi(once, kod);
}

Beklenen<std::string> TumunuOku(HANDLE h, std::string_view yol, std::size_t enCok) {
  std::string icerik;
  char tampon[16384];
  for (;;) {
    DWORD okunan = 0;
    if (!ReadFile(h, tampon, sizeof tampon, &okunan, nullptr)) {
      return DosyaHatasi("read " + std::string(yol), GetLastError());
    }
    if (okunan == 0) return icerik;
    // icerik never holds more than enCok bytes, so the subtraction cannot wrap, and the check
    // fails before the limit is passed.
    if (okunan > enCok - icerik.size()) return Hata::Sar("read " + std::string(yol) + ": ", ErrDosyaBuyuk());
    icerik.append(tampon, okunan);
  }
}

Hata TumunuYaz(HANDLE h, std::string_view yol, std::string_view veri) {
  while (!veri.empty()) {
    DWORD yazilan = 0;
    // Each call writes at most 0x40000000 bytes, so the count always fits the DWORD that WriteFile
    // takes.
    const DWORD parca = veri.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(veri.size());
    if (!WriteFile(h, veri.data(), parca, &yazilan, nullptr)) {
      return DosyaHatasi("write " + std::string(yol), GetLastError());
    }
    veri.remove_prefix(yazilan);
  }
  return {};
}

Beklenen<std::string> DosyaOku(const std::string& yol, const Okuma& secenek) {
  // Sharing delete lets a writer rename a new file over this one while it is being read. With
  // yalnizDuzenli the reparse point itself is opened, not what it points to, and then refused.
  const DWORD bayrak = FILE_ATTRIBUTE_NORMAL | (secenek.yalnizDuzenli ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  DosyaTutamak h(CreateFileW(Genis(yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, bayrak, nullptr));
  if (!h) return DosyaHatasi("open " + yol, GetLastError());
  if (secenek.yalnizDuzenli) {
    BY_HANDLE_FILE_INFORMATION bilgi{};
    // Pipes, consoles and other non-disk handles are refused before any byte is read, and so are
    // folders.
    if (GetFileType(h.Al()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.Al(), &bilgi) ||
        (bilgi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Hata::Yeni("open " + yol + ": düzenli dosya değil");
    }
    if ((bilgi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return Hata::Yeni("open " + yol + ": sembolik bağlantı");
    }
  }
  return TumunuOku(h.Al(), yol, secenek.enCok);
}

Hata DosyaOlustur(const std::string& yol, std::string_view icerik, unsigned) {
  static std::atomic<unsigned> sayac{0};
  char ek[16];
  // The suffix is a dot and six hex digits, because the mask keeps 24 bits. The counter makes
  // successive calls within one process differ.
  std::snprintf(ek, sizeof ek, ".%06x", (GetCurrentProcessId() * 2654435761u + sayac++) & 0xffffffu);
  const std::string gecici = yol + ek;
  const std::wstring geciciW = Genis(gecici);
  // CREATE_NEW refuses an existing temporary, and no sharing keeps anyone else from opening it
  // while it is written.
  DosyaTutamak h(CreateFileW(geciciW.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return DosyaHatasi("open " + gecici, GetLastError());
  Hata hata = TumunuYaz(h.Al(), gecici, icerik);
  if (!hata && !FlushFileBuffers(h.Al())) hata = DosyaHatasi("flush " + gecici, GetLastError());
  if (!CloseHandle(h.Birak()) && !hata) hata = DosyaHatasi("close " + gecici, GetLastError());
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
  if (!hata && !MoveFileExW(geciciW.c_str(), Genis(yol).c_str(), MOVEFILE_WRITE_THROUGH)) {
    hata = DosyaHatasi("rename " + yol, GetLastError());
  }
  // On success the temporary's name has already moved to yol, so only a failure leaves one to
  // delete.
  if (hata) DeleteFileW(geciciW.c_str());
  return hata;
}

Hata DosyaSil(const std::string& yol) {
  if (!DeleteFileW(Genis(yol).c_str())) return DosyaHatasi("remove " + yol, GetLastError());
  return {};
}

namespace {

bool ayracMi(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string YolBirlestir(std::string_view dizin, std::string_view ad) {
  std::string yol(dizin);
  // A separator of either kind at the end is accepted, so none is doubled; an empty folder gives
  // the bare name.
  if (!yol.empty() && !ayracMi(yol.back())) yol += '\\';
  yol += ad;
  return yol;
}

std::string UstDizin(const std::string& yol) {
  // The three loops drop trailing separators, then the last component, then the separators before
  // it, but they keep the first character. So \a gives \, a\\b gives a, and a bare name gives a
  // dot.
  std::size_t son = yol.size();
  while (son > 0 && ayracMi(yol[son - 1])) --son;
  while (son > 0 && !ayracMi(yol[son - 1])) --son;
  while (son > 1 && ayracMi(yol[son - 1])) --son;
  if (son == 0) return ".";
  return yol.substr(0, son);
}

}  // namespace yorvel::platform
