// Where audit records are kept: append-only, read in order or filtered. The relay's database implements
// it; BellekDeposu keeps records in memory for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "relay/denetim/kayit.h"
#include "temel/beklenen.h"

namespace yorvel::relay::denetim {

// Which records an export or a reader wants; an empty field matches everything. The time interval is
// half-open: `sonra` <= time < `once`.
struct DenetimSuzgeci {
  std::string cihaz;
  std::string operatorAdi;
  std::optional<DenetimAni> sonra;
  std::optional<DenetimAni> once;
  std::uint64_t ilkSira = 0;  // records numbered from this one on (a reader's next page)
};

bool Uyuyor(const DenetimSuzgeci& suzgec, const DenetimKaydi& kayit);

// Called for each record in order; an error stops the reading and is returned by it.
using KayitIsleyici = std::function<Hata(const DenetimKaydi&)>;

class DenetimDeposu {
 public:
  virtual ~DenetimDeposu() = default;
  // Stores `kayit` after the last record, as it is (the chain is made by DenetimGunlugu).
  virtual Hata Ekle(const DenetimKaydi& kayit) = 0;
  // The last record stored; none when the log is empty.
  virtual Beklenen<std::optional<DenetimKaydi>> Son() const = 0;
  // Every record in storage order.
  virtual Hata Oku(const KayitIsleyici& isleyici) const = 0;
  // The records that `suzgec` matches, in order (a database narrows with its indexes).
  virtual Hata Suz(const DenetimSuzgeci& suzgec, const KayitIsleyici& isleyici) const;
};

class BellekDeposu final : public DenetimDeposu {
 public:
  Hata Ekle(const DenetimKaydi& kayit) override;
  Beklenen<std::optional<DenetimKaydi>> Son() const override;
  Hata Oku(const KayitIsleyici& isleyici) const override;

  // For tests that tamper with what is stored.
  std::vector<DenetimKaydi>& Kayitlar() { return kayitlar_; }

 private:
  mutable std::mutex kilit_;
  std::vector<DenetimKaydi> kayitlar_;
};

}  // namespace yorvel::relay::denetim
