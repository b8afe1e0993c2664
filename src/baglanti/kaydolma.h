// Registration on a new connection (key, challenge, signature, code) and the alias request that
// follows it once per process.
#pragma once

#include <string>

#include "baglanti/kanal.h"
#include "baglanti/yapilandirma.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/gunluk.h"
#include "temel/hata.h"

namespace yorvel::baglanti {

// "baglanti: istemci sürümü güncellenmeli": the relay wants a newer agent; Calistir stops.
const Hata& ErrGuncellemeGerekli();
// "baglanti: kod çakışması, anahtar yenilenecek": the relay saw the code twice; the key is renewed.
const Hata& ErrKodCakismasi();

// Registers the device of `yap` (its key ring signs the relay's challenge for the host of
// `yap.RelayURL`) and gives the relay's answer; each answer is awaited for 5 s. A refusal is an
// error: ErrKodCakismasi, ErrGuncellemeGerekli, or one that names the relay's reason.
Beklenen<protokol::KayitOk> kayitOl(const BaglamPtr& baglam, Kanal& kanal, const Yapilandirma& yap);

// Asks for the alias of `yap` (or its removal) unless it is already the registered `kayitli`, in
// which case `yap.TakmaAdSonuc` hears at once that it holds. Nothing to do when `yap` asks for
// neither.
Hata takmaAdIste(const BaglamPtr& baglam, Kanal& kanal, const Yapilandirma& yap, const std::string& kayitli,
                 const Gunlukcu& log);

}  // namespace yorvel::baglanti
