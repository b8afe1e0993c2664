// A fixture that gives each test its own temporary home: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME (where
// the Linux master secret lives) and LOCALAPPDATA all point into a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "anahtar/koruma.h"
#include "ortak/gecici_dizin.h"
#include "ortam.h"
#include "temel/baytlar.h"

namespace yorvel::anahtar::test {

namespace fs = std::filesystem;

class GeciciEvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gecici_.emplace("yorvel-anahtar");
    kok_ = gecici_->Yol();
    OrtamAyarla("HOME", (kok_ / "ev").string());
    AyarDiziniSec("ayar");
    OrtamAyarla("XDG_DATA_HOME", (kok_ / "veri").string());
    OrtamAyarla("LOCALAPPDATA", (kok_ / "yerel").string());
    // No session bus unless a test brings its own: the master secret stays in the file.
    if (!OturumVeriYoluTesti()) OrtamSil("DBUS_SESSION_BUS_ADDRESS");
    OrtamSil("XDG_RUNTIME_DIR");
    dizin_ = (kok_ / "veri" / "VelnorVori").string();
  }

  // A test may have taken the owner's rights on the folder away; it is removed all the same.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(kok_, fs::perms::owner_all, fs::perm_options::add, ec);
    gecici_.reset();
  }

  // Another user's configuration folder, and so (on Linux) another master secret.
  void AyarDiziniSec(const std::string& ad) { OrtamAyarla("XDG_CONFIG_HOME", (kok_ / ad).string()); }

  fs::path Yol(std::string_view ad) const { return fs::path(dizin_) / std::string(ad); }

  static Baytlar Oku(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Baytlar(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  static void Yaz(const fs::path& p, std::string_view veri) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(veri.data(), static_cast<std::streamsize>(veri.size()));
  }

  // `duz` as this platform's protection gives it, as the key files hold it.
  static std::string Koru(std::string_view duz, std::string_view rol = "anahtar") {
    auto blob = ic::YerelKoruyucu()->Koru(
        BaytGorunum(reinterpret_cast<const std::uint8_t*>(duz.data()), duz.size()), rol);
    EXPECT_TRUE(blob) << blob.hata().Metin();
    return blob ? std::string(blob->begin(), blob->end()) : std::string();
  }

  static std::string Coz(const Baytlar& blob, std::string_view rol = "anahtar") {
    auto duz = ic::YerelKoruyucu()->Coz(blob, rol);
    EXPECT_TRUE(duz) << duz.hata().Metin();
    return duz ? std::string(duz->begin(), duz->end()) : std::string();
  }

  std::optional<yorvel::test::GeciciDizin> gecici_;
  fs::path kok_;
  std::string dizin_;
};

inline bool Iceriyor(const Baytlar& samanlik, std::string_view igne) {
  return std::string_view(reinterpret_cast<const char*>(samanlik.data()), samanlik.size()).find(igne) !=
         std::string_view::npos;
}

inline BaytGorunum Baytlari(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace yorvel::anahtar::test
