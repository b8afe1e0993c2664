// A temporary folder of a test with small helpers to lay out files in it; removed with all it holds.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace yorvel::komut::test {

struct GeciciKlasor {
  std::string yol;
  GeciciKlasor() {
    std::string sablon = std::filesystem::temp_directory_path().string() + "/yorvel-XXXXXX";
    if (mkdtemp(sablon.data()) != nullptr) yol = sablon;
  }
  ~GeciciKlasor() {
    std::error_code e;
    std::filesystem::remove_all(yol, e);
  }
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;

  // Writes `metin` to `goreli` below the folder, making the folders on the way.
  std::string Yaz(const std::string& goreli, const std::string& metin) const {
    const std::filesystem::path p = yol + "/" + goreli;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << metin;
    return p.string();
  }
  std::string Klasor(const std::string& goreli) const {
    std::filesystem::create_directories(yol + "/" + goreli);
    return yol + "/" + goreli;
  }
  void Bag(const std::string& hedef, const std::string& goreli) const {
    std::filesystem::create_symlink(hedef, yol + "/" + goreli);
  }
};

}  // namespace yorvel::komut::test
