// A fresh temporary folder of the test's own, removed with everything in it at the end.
#pragma once

#include <filesystem>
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

 private:
  std::string yol_;
};

}  // namespace yorvel::test
