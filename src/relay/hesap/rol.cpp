/*
 * Maps roles to and from their names and answers which actions each role may take, with ownership
 * deciding some of the teknisyen's.
 */
#include "relay/hesap/rol.h"

#include <string>

namespace yorvel::relay::hesap {

Beklenen<Rol> RolCoz(std::string_view metin) {
  // Matching is exact and case-sensitive.
  if (metin == "yonetici") return Rol::yonetici;
  if (metin == "teknisyen") return Rol::teknisyen;
  if (metin == "denetci") return Rol::denetci;
  return Hata::Yeni("bilinmeyen rol: \"" + std::string(metin) + "\" (yonetici, teknisyen ya da denetci)");
}

const char* RolAdi(Rol rol) {
  switch (rol) {
    case Rol::yonetici: return "yonetici";
    case Rol::teknisyen: return "teknisyen";
    case Rol::denetci: return "denetci";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

bool Izinli(Rol rol, Eylem eylem, Sahiplik sahiplik) {
  switch (rol) {
    case Rol::yonetici:
      return true;
    case Rol::teknisyen:
      switch (eylem) {
        case Eylem::cihazlariGor:
        case Eylem::cihazDegistir:
        case Eylem::istekGonder:
          return true;
        case Eylem::komutGonder:  // and ending a session
        case Eylem::sonucOku:
        case Eylem::oturumGecmisiOku:
          // With the default Sahiplik::baskasinin these are refused, so callers must pass
          // kendisinin for the operator's own session.
          return sahiplik == Sahiplik::kendisinin;
        case Eylem::denetimOku:
        case Eylem::operatorYonet:
          return false;
      }
      return false;
    case Rol::denetci:
      // Ownership plays no part: a denetci reads the audit log and every session's history, and
      // nothing else.
      return eylem == Eylem::denetimOku || eylem == Eylem::oturumGecmisiOku;
  }
  return false;
}

}  // namespace yorvel::relay::hesap
