// A fresh temporary folder of the test's own, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace yorvel::test {

class GeciciDizin {
 public:
  // <temp>/<onEk>-<random>, made here for the owner only; its name is new (an existing one is never
  // taken over).
  explicit GeciciDizin(const std::string& onEk = "yorvel-test") {
    std::random_device rd;
    for (int deneme = 0; deneme < 100; ++deneme) {
      const auto aday = std::filesystem::temp_directory_path() / (onEk + "-" + std::to_string(rd()) + std::to_string(rd()));
      std::error_code ec;
      if (std::filesystem::create_directory(aday, ec)) {
        std::filesystem::permissions(aday, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
        yol_ = aday.string();
        return;
      }
    }
    throw std::runtime_error("geçici dizin oluşturulamadı");
  }
  ~GeciciDizin() {
    std::error_code ec;
    std::filesystem::remove_all(yol_, ec);
  }
  GeciciDizin(const GeciciDizin&) = delete;
  GeciciDizin& operator=(const GeciciDizin&) = delete;

  const std::string& Yol() const { return yol_; }
  // The path of `ad` inside it (the folder itself for an empty name).
  std::string Yol(const std::string& ad) const {
    return ad.empty() ? yol_ : (std::filesystem::path(yol_) / ad).string();
  }
  // Writes `metin` to `goreli` inside it, making the folders on the way; its path.
  std::string Yaz(const std::string& goreli, const std::string& metin) const {
    const std::filesystem::path p = Yol(goreli);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << metin;
    return p.string();
  }
  // Makes the folder `goreli` inside it (and those on the way); its path.
  std::string Klasor(const std::string& goreli) const {
    const std::string p = Yol(goreli);
    std::filesystem::create_directories(p);
    return p;
  }
  // A symbolic link `goreli` inside it that points to `hedef`.
  void Bag(const std::string& hedef, const std::string& goreli) const {
    std::filesystem::create_symlink(hedef, Yol(goreli));
  }

 private:
  std::string yol_;
};

}  // namespace yorvel::test
