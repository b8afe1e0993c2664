/*
 * Builds the fixed texts of the access-code and no-connection windows around a caller's line,
 * flags texts holding a NUL, and turns an ended context into a consent answer.
 */
#include "ui/kutu_icerigi.h"

namespace yorvel::ui {

std::string KodPenceresiMetni(std::string_view kod) {
  std::string s = "Vori destek erişim kodunuz:\n\n";
  s += kod;
  s += "\n\nBu kodu YALNIZCA sizin başlattığınız Velnor destek çağrısında paylaşın.\n";
  s += "Velnor sizi arayıp kod istemez.\n\n";
  s += "\u201CKapat\u201D uygulamayı tamamen kapatır. Destek almanız gerektiğinde uygulamayı ";
  s += "yeniden çalıştırıp kodu okuyun.";
  return s;
}

std::string BaglantiYokMetni(std::string_view neden) {
  std::string s = "Destek hizmetine bağlanılamıyor.\n\nNeden: ";
  s += neden;
  s += "\n\nBağlantı yeniden deneniyor; kurulduğunda erişim kodunuz bu pencerede görünecek.\n\n";
  s += "\u201CKapat\u201D uygulamayı tamamen kapatır.";
  return s;
}

bool NulVar(std::string_view s) { return s.find('\0') != std::string_view::npos; }

const Hata& ErrNulKarakter() {
  static const Hata h = Hata::Yeni("metin NUL karakteri içeriyor");
  return h;
}

bool SureDoldu(const Baglam& baglam) {
  // An ended context counts as timed out only when its cause includes ErrSureDoldu; a live one is
  // checked against its own clock, so a passed deadline counts before the context notices.
  if (baglam.Bitti()) return baglam.Neden().Iceriyor(ErrSureDoldu());
  auto son = baglam.SonTarih();
  // A context without a deadline never times out here.
  return son && baglam.Saati()->Simdi() >= *son;
}

OnaySonucu BaglamaGoreOnay(const Baglam& baglam) {
  return SureDoldu(baglam) ? OnayZamanAsimi : OnayGosterilemedi;
}

}  // namespace yorvel::ui
