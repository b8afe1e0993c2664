// Kept apart so that only programs which dial the real relay link the platform's transport.
#include "baglanti/istemci.h"

namespace yorvel::baglanti {

std::shared_ptr<Istemci> Istemci::Yeni(Yapilandirma yap) { return Yeni(std::move(yap), YerelTasima()); }

}  // namespace yorvel::baglanti
