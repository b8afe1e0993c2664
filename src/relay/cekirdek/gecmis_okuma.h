// Reading the history of sessions back: a device's sessions newest first, page by page, one session
// with its commands and results, and a screenshot with the sessions that hold it. relay/depo keeps
// it (SqliteGecmis); the API reads it through this interface only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "temel/beklenen.h"

namespace yorvel::relay {

struct GecmisOturum {
  std::string oturum, kod;
  std::string operatorAdi;  // empty when the request named no operator
  std::string metin;
  std::vector<std::string> komutlar;
  std::int64_t sureSn = 0;
  std::chrono::system_clock::time_point istekZamani;
  std::optional<bool> onay;  // none while undecided
  std::string neden;
  std::optional<std::chrono::system_clock::time_point> bitis;
  std::string bitisNedeni;
};

struct GecmisKomut {
  std::string komutId, komut;
  std::string parametreler;  // a JSON object
  std::chrono::system_clock::time_point zaman;
};

struct GecmisSonuc {
  std::string komutId, komut;  // `komut` is empty for a result of a command the relay did not send
  bool ok = false;
  std::string hataKodu;
  std::chrono::system_clock::time_point zaman;
  std::int64_t boyut = 0;
  std::string kayit;  // the record as it came, a JSON object without a screenshot's bytes
  std::string ekran;  // the screenshot's SHA-256 (hex); empty when it has none
};

struct OturumAyrintisi {
  GecmisOturum oturum;
  std::vector<GecmisKomut> komutlar;
  std::vector<GecmisSonuc> sonuclar;
};

struct OturumSayfasi {
  std::vector<GecmisOturum> oturumlar;
  std::optional<std::string> sonraki;  // the cursor of the next page; none on the last one
};

struct EkranGoruntusu {
  std::vector<std::string> operatorler;  // the operators of the sessions that hold it ("" for none)
  std::string png;
};

class GecmisOkuyucu {
 public:
  virtual ~GecmisOkuyucu() = default;
  // The device's sessions, newest first, at most `sinir`, after the page `imlec` ended (empty: from
  // the newest). A cursor names a place in the list, so sessions that arrive while a reader pages
  // neither repeat nor push others off its pages. `operatorAdi` non-empty: only that operator's.
  // A malformed cursor is an error.
  virtual Beklenen<OturumSayfasi> Oturumlar(const std::string& kod, const std::string& operatorAdi,
                                            std::size_t sinir, const std::string& imlec) = 0;
  virtual Beklenen<std::optional<OturumAyrintisi>> Oturum(const std::string& oturum) = 0;
  // The screenshot with this SHA-256 (lower-case hex); none when no result names it.
  virtual Beklenen<std::optional<EkranGoruntusu>> Ekran(const std::string& ozet) = 0;
};

}  // namespace yorvel::relay
