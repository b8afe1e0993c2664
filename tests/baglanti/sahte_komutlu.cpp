// The in-memory transport with a far end that obeys the commands of the transport tests, one
// thread per connection.
#include <cstdlib>
#include <thread>

#include "sahte.h"
#include "tasima_ucu.h"

namespace yorvel::baglanti::test {
namespace {

// Answers text commands: "yanki X" sends back X, "buyuk N" sends N bytes of 'x', "ikili" sends a
// three-byte binary frame, "ping" sends a text reply, and "okuma" stops reading. Any other message
// is ignored.
class KomutluBellek final : public Tasima {
 public:
  ~KomutluBellek() override {
    // Closing every line first wakes each serving thread, so the joins can return.
    for (auto& h : hatlar_) h->Kapat();
    for (auto& t : uclar_) t.join();
  }

  Beklenen<BaglantiPtr> Bagla(const BaglamPtr& baglam, std::string_view url) override {
    if (baglam->Bitti()) return Hata::Sar("bellek: ", baglam->Neden());
    auto hat = std::make_shared<Hat>();
    std::lock_guard k(kilit_);
    hatlar_.push_back(hat);
    // Each connection gets its own thread, which serves until its line is closed.
    uclar_.emplace_back([hat] { hizmet(*hat); });
    (void)url;
    return BaglantiPtr(std::make_shared<BellekBaglanti>(hat));
  }

 private:
  static void hizmet(Hat& hat) {
    for (;;) {
      auto c = hat.relaye.Al(Baglam::Arka(), std::chrono::hours(1));
      if (!c) return;
      const std::string& m = c->veri;
      if (m.rfind("yanki ", 0) == 0) {
        hat.ajana.Koy({CerceveTipi::Metin, m.substr(6)});
      } else if (m.rfind("buyuk ", 0) == 0) {
        // For example, "buyuk 5" produces "xxxxx", and text that does not start with a number
        // produces an empty frame.
        hat.ajana.Koy({CerceveTipi::Metin, std::string(std::strtoull(m.c_str() + 6, nullptr, 10), 'x')});
      } else if (m == "ikili") {
        hat.ajana.Koy({CerceveTipi::Ikili, std::string("\x01\x02\x03", 3)});
      } else if (m == "ping") {
        hat.ajana.Koy({CerceveTipi::Metin, "pong geldi"});  // nothing to answer in memory
      } else if (m == "okuma") {
        // The thread ends here, so later writes from the agent stay queued and get no answer.
        return;
      }
    }
  }

  std::mutex kilit_;
  std::vector<std::shared_ptr<Hat>> hatlar_;
  std::vector<std::thread> uclar_;
};

}  // namespace

TasimaPtr KomutluBellekTasima() { return std::make_shared<KomutluBellek>(); }

}  // namespace yorvel::baglanti::test
