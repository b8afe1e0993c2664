// Registry fixtures of the Windows reader tests: keys and values under the test prefix's HKCU and
// HKLM, set for a test's life and put back as they were afterwards (keys that the test had to
// create are removed with everything below them).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace yorvel::komut::test {

class GeciciAnahtar {
 public:
  GeciciAnahtar(HKEY kok, std::wstring yol) : kok_(kok), yol_(std::move(yol)) {
    // The first part of the path that does not exist yet is what goes again at the end.
    for (std::size_t son = yol_.find(L'\\'); ; son = yol_.find(L'\\', son + 1)) {
      const std::wstring parca = yol_.substr(0, son);
      HKEY h = nullptr;
      if (RegOpenKeyExW(kok_, parca.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
        yeni_ = parca;
        break;
      }
      RegCloseKey(h);
      if (son == std::wstring::npos) break;
    }
    RegCreateKeyExW(kok_, yol_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h_, nullptr);
  }
  GeciciAnahtar(const GeciciAnahtar&) = delete;
  GeciciAnahtar& operator=(const GeciciAnahtar&) = delete;
  ~GeciciAnahtar() {
    RegCloseKey(h_);
    if (yeni_) RegDeleteTreeW(kok_, yeni_->c_str());
  }
  HKEY Al() const { return h_; }

 private:
  HKEY kok_;
  std::wstring yol_;
  std::optional<std::wstring> yeni_;
  HKEY h_ = nullptr;
};

// One value of a key; its old state comes back at the end.
class GeciciDeger {
 public:
  GeciciDeger(HKEY kok, std::wstring yol, std::wstring ad) : anahtar_(kok, std::move(yol)), ad_(std::move(ad)) {
    DWORD boy = 0;
    if (RegQueryValueExW(anahtar_.Al(), ad_.c_str(), nullptr, &eskiTur_, nullptr, &boy) == ERROR_SUCCESS) {
      eski_.emplace(boy);
      RegQueryValueExW(anahtar_.Al(), ad_.c_str(), nullptr, &eskiTur_, eski_->data(), &boy);
      eski_->resize(boy);
    }
  }
  ~GeciciDeger() {
    if (eski_) {
      Koy(eskiTur_, eski_->data(), static_cast<DWORD>(eski_->size()));
    } else {
      Sil();
    }
  }
  void Koy(DWORD tur, const void* veri, DWORD boy) {
    RegSetValueExW(anahtar_.Al(), ad_.c_str(), 0, tur, static_cast<const BYTE*>(veri), boy);
  }
  void Dword(DWORD d) { Koy(REG_DWORD, &d, sizeof d); }
  void Metin(const std::wstring& m) {
    Koy(REG_SZ, m.c_str(), static_cast<DWORD>((m.size() + 1) * sizeof(wchar_t)));
  }
  void Sil() { RegDeleteValueW(anahtar_.Al(), ad_.c_str()); }

 private:
  GeciciAnahtar anahtar_;
  std::wstring ad_;
  DWORD eskiTur_ = REG_NONE;
  std::optional<std::vector<BYTE>> eski_;
};

}  // namespace yorvel::komut::test
