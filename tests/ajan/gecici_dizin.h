// A fresh temporary folder, removed with everything in it at the end of the test.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace yorvel::ajan::test {

// Names the folder from the steady clock's tick count plus a process-wide atomic counter, so two
// folders made within the same tick still differ; ek is appended to the name.
class GeciciDizin {
 public:
  explicit GeciciDizin(const std::string& ek = "") {
    static std::atomic<int> sayac{0};
    const auto an = std::chrono::steady_clock::now().time_since_epoch().count();
    yol_ = std::filesystem::temp_directory_path() /
           ("yorvel-ajan-" + std::to_string(an) + "-" + std::to_string(sayac++) + ek);
    std::filesystem::create_directories(yol_);
  }
  ~GeciciDizin() {
    std::error_code ec;
    // Removal passes an error_code, so a failure is ignored rather than thrown from the
    // destructor.
    std::filesystem::remove_all(yol_, ec);
  }
  GeciciDizin(const GeciciDizin&) = delete;
  GeciciDizin& operator=(const GeciciDizin&) = delete;

  std::string Yol(const std::string& ad = "") const { return ad.empty() ? yol_.string() : (yol_ / ad).string(); }

 private:
  std::filesystem::path yol_;
};

}  // namespace yorvel::ajan::test
