// An operator's login with name, password and (when the account has it, and always for a yonetici) a
// TOTP code, under the attempt limits per account and per address. A refusal says nothing of which part
// was wrong. Verifying a password blocks for the Argon2id cost: call it off the network threads.
#pragma once

#include <string>

#include "relay/hesap/giris_siniri.h"
#include "relay/hesap/operator_deposu.h"
#include "temel/beklenen.h"
#include "temel/saat.h"

namespace yorvel::relay::hesap {

const Hata& ErrGirisBasarisiz();  // "giriş başarısız: ad, parola ya da kod yanlış"
const Hata& ErrGirisBekle();      // "çok fazla başarısız giriş: biraz sonra yeniden deneyin"

struct GirisBilgisi {
  std::string ad;
  std::string parola;
  std::string totpKodu;  // empty when not given
  std::string adres;     // the caller's address, for the limiter
};

struct GirisKimligi {
  std::string ad;
  std::string gorunenAd;
  Rol rol = Rol::denetci;
  std::string parolaDamgasi;  // ParolaDamgasi of the password the login was made with
};

// The operator a login names, or ErrGirisBasarisiz / ErrGirisBekle, or a storage error (which is not
// counted as a failed attempt). An unknown name costs a password verification too, so timing does not
// tell names apart. A TOTP code is accepted once: its step is stored before the login succeeds.
Beklenen<GirisKimligi> GirisYap(OperatorDeposu& depo, GirisSiniri& sinir, const Saat& saat,
                                const GirisBilgisi& bilgi);

}  // namespace yorvel::relay::hesap
