// The audit records of operator changes, the same whichever database keeps the operators.
#pragma once

#include <optional>
#include <string_view>

#include "relay/denetim/gunluk.h"
#include "relay/hesap/operator_deposu.h"

namespace yorvel::relay {

denetim::DenetimOlayi operatorEklendiOlayi(const hesap::Yapan& yapan, const hesap::Operator& op);
denetim::DenetimOlayi operatorSilindiOlayi(const hesap::Yapan& yapan, std::string_view ad);
denetim::DenetimOlayi rolDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad, hesap::Rol rol);
denetim::DenetimOlayi parolaDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad);
denetim::DenetimOlayi totpDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad, bool yeni);
denetim::DenetimOlayi jetonOlusturulduOlayi(const hesap::Yapan& yapan, std::string_view ad,
                                            const std::optional<Saat::DuvarAni>& bitis);
denetim::DenetimOlayi jetonlarIptalOlayi(const hesap::Yapan& yapan, std::string_view ad, int sayi);
denetim::DenetimOlayi jetonIlkKullanildiOlayi(const std::string& ad, std::string_view adres);

// "totp:<operator>": what binds an encrypted TOTP secret to its operator's row.
std::string totpBaglami(std::string_view ad);

}  // namespace yorvel::relay
