// The relay's stores as its settings choose them: SQLite in the data folder (relay.db, the default),
// or the PostgreSQL database of --veritabani that the relays (nodes) naming it share. Each part gets a
// connection of its own, as the core's writer thread, the API and the audit readers run apart.
#pragma once

#include <functional>
#include <memory>

#include "relay/ayarlar.h"
#include "relay/cekirdek/denetim_notu.h"
#include "relay/cekirdek/durum.h"
#include "relay/cekirdek/gecmis.h"
#include "relay/cekirdek/gecmis_okuma.h"
#include "relay/denetim/depo.h"
#include "relay/depo/saklama.h"
#include "relay/hesap/operator_deposu.h"
#include "temel/gunluk.h"

namespace yorvel::relay {

// Operators with their tokens, and the audit chain they append to.
struct HesapDepolari {
  std::shared_ptr<hesap::OperatorDeposu> operatorler;
  std::shared_ptr<denetim::DenetimDeposu> denetim;
};

// For the host's command line: `olustur` false refuses a data folder without relay.db (PostgreSQL
// is always there once named).
Beklenen<HesapDepolari> HesapDepolariAc(const SunucuAyarlari& a, bool olustur);

struct RelayDepolari {
  Durum durum;
  std::shared_ptr<DurumDeposu> durumDeposu;
  std::shared_ptr<OturumGecmisi> gecmis;
  std::shared_ptr<EskiSonuclar> eskiSonuclar;  // the same history, for the retention sweep
  std::unique_ptr<DenetimYazicisi> denetimYazicisi;
  HesapDepolari hesap;
  std::shared_ptr<GecmisOkuyucu> gecmisOkuma;
  // A store of the audit log for one reader (one API request).
  std::function<Beklenen<std::shared_ptr<const denetim::DenetimDeposu>>()> denetimOkuyucu;
  // A cheap read through the device store's connection: fails when the database does not answer.
  std::function<Hata()> yokla;
};

// Opens every store (the data folder must exist), loads the state and logs what it found; with
// PostgreSQL it also records this node's name.
Beklenen<RelayDepolari> RelayDepolariAc(const SunucuAyarlari& a, const GunlukcuPtr& log);

}  // namespace yorvel::relay
