#include "baglanti/tasima.h"

namespace yorvel::baglanti {
namespace {

// The Windows build has no relay transport yet: every dial fails with a clear error, so the agent
// keeps retrying with its back-off and never pretends to be connected.
class OlmayanTasima final : public Tasima {
 public:
  Beklenen<BaglantiPtr> Bagla(const BaglamPtr&, std::string_view) override {
    return Hata::Yeni("baglanti: bu platformda relay bağlantısı henüz yok");
  }
};

}  // namespace

std::shared_ptr<Tasima> YerelTasima() { return std::make_shared<OlmayanTasima>(); }

}  // namespace yorvel::baglanti
