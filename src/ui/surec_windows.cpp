// Windows has no dialog child processes yet: the runner starts nothing and finds nothing, so the
// dialog service built on it reports itself unusable and every call fails cleanly.
#include "ui/surec.h"

namespace yorvel::ui {
namespace {

class WindowsCalistirici final : public SurecCalistirici {
 public:
  Beklenen<std::unique_ptr<Surec>> Baslat(const SurecIstegi&) override {
    return Hata::Yeni("bu platformda pencere süreci başlatılamıyor");
  }
  bool ProgramVar(std::string_view) override { return false; }
  std::string Ortam(std::string_view) override { return {}; }
};

}  // namespace

std::shared_ptr<SurecCalistirici> YerelSurecCalistirici() {
  return std::make_shared<WindowsCalistirici>();
}

}  // namespace yorvel::ui
