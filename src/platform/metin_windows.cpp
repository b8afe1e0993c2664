/*
 * Converts between UTF-8 and UTF-16 with two passes of the Windows calls, first sizing and then
 * filling the output. It also builds errors from the FormatMessageW text of system error numbers.
 * An empty input or a failed size query gives an empty string.
 */
#include "platform/metin_windows.h"

namespace yorvel::platform {

std::wstring Genis(std::string_view s) {
  if (s.empty()) return {};
  // The first pass, with no output buffer, returns the number of UTF-16 units needed; for example,
  // 2 for the three UTF-8 bytes of "aç".
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Dar(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

namespace {

// The message of no from the module's table (nullptr: the system's), without the closing full
// stop and line break; empty when there is none.
std::string sistemIletisi(DWORD no, HMODULE modul) {
  const DWORD kaynak = modul != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* ileti = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | kaynak | FORMAT_MESSAGE_IGNORE_INSERTS, modul, no,
                                 0, reinterpret_cast<LPWSTR>(&ileti), 0, nullptr);
  std::string metin;
  if (n > 0 && ileti != nullptr) {
    metin = Dar(std::wstring_view(ileti, n));
    // Strips trailing line breaks, spaces and full stops one at a time, so a message ending in
    // ".\r\n" loses all three.
    while (!metin.empty() && (metin.back() == '\n' || metin.back() == '\r' || metin.back() == ' ' ||
                              metin.back() == '.')) {
      metin.pop_back();
    }
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate ileti, which is released here with
  // LocalFree.
  if (ileti != nullptr) LocalFree(ileti);
  return metin;
}

}  // namespace

Hata SistemHatasi(std::string_view islem, DWORD no, HMODULE iletiKaynagi) {
  std::string metin;
  if (iletiKaynagi != nullptr) metin = sistemIletisi(no, iletiKaynagi);
  // Falls back to the system's table when the module has no text for no, and to a fixed word when
  // neither table has one.
  if (metin.empty()) metin = sistemIletisi(no, nullptr);
  if (metin.empty()) metin = "sistem hatası";
  return Hata::Yeni(std::string(islem) + ": " + metin + " (" + std::to_string(no) + ")");
}

}  // namespace yorvel::platform
