// "program_kur": installs one program of the install catalogue for the current user with the
// package manager under the user's local application-data folder, and checks before and after
// whether the program's main file is there; that file, not the exit status alone, decides success.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "platform/surec.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

struct KurulumCalismasi {
  std::optional<std::uint32_t> cikisKodu;  // none when the run ended without an exit status
  std::string cikti;                       // standard output and standard error, in one buffer
};

class KurulumOkuyucu {
 public:
  virtual ~KurulumOkuyucu() = default;
  // A variable of the environment; empty when unset.
  virtual std::string Ortam(std::string_view ad) = 0;
  // The separator that paths are joined with: '\\' on Windows, '/' on Linux.
  virtual char YolAyirici() = 0;
  // The path exists and, after following links, is a regular file.
  virtual bool DosyaVar(const std::string& yol) = 0;
  // Something exists at the path, the last link not followed (an execution alias counts).
  virtual bool YolVar(const std::string& yol) = 0;
  // Runs the program with these arguments (never through a shell), its window hidden, standard
  // output and error into one buffer; it and whatever it started are killed when the context ends.
  virtual KurulumCalismasi Calistir(const BaglamPtr& baglam, const std::string& program,
                                    const std::vector<std::string>& argumanlar) = 0;
};

// The reader of this platform.
std::shared_ptr<KurulumOkuyucu> YerelKurulumOkuyucu();

// What both real readers share: the environment and the run through the platform's process runner.
class SurecliKurulumOkuyucu : public KurulumOkuyucu {
 public:
  std::string Ortam(std::string_view ad) override { return calistirici_->Ortam(ad); }
  KurulumCalismasi Calistir(const BaglamPtr& baglam, const std::string& program,
                            const std::vector<std::string>& argumanlar) override;

 private:
  std::shared_ptr<platform::SurecCalistirici> calistirici_ = platform::YerelSurecCalistirici();
};

// `kok` and `goreli` joined with `ayirici` and cleaned ("." and empty parts dropped, ".." taken
// back where it can be). With '\\' both slashes separate; with '/' the backslashes of `goreli`
// (the catalogue writes Windows paths) become slashes.
std::string yolBirlestir(std::string_view kok, std::string_view goreli, char ayirici);

// The summary of a failed installation: the name, the exit status and the last meaningful lines of
// the output (no progress bars, no control characters), at most 480 bytes.
std::string kisaCikti(std::string_view ad, std::int64_t cikisKodu, std::string_view cikti);

// The one record of "program_kur"; the run is measured on the clock of `baglam`.
protokol::Sonuc programKur(KurulumOkuyucu& okuyucu, const BaglamPtr& baglam, const protokol::Komut& komut);

// What stops the installation before its question is asked: no reader, no local application-data
// folder ("desteklenmiyor"), a package outside the catalogue ("gecersiz_parametre"), no package
// manager ("winget_yok"); "" when none does.
std::string programKurEngeli(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k);

// Its entry in the command registry.
extern const KomutGirdisi programKurKomutu;

}  // namespace yorvel::komut
