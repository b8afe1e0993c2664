// The members of each record in wire order, with their JSON names and whether an empty value is
// left out. The writer and the reader both walk these lists, so the two directions cannot drift.
#pragma once

#include <string_view>
#include <tuple>

#include "protokol/mesaj.h"

namespace yorvel::protokol::ic {

// Describes one member of record R: its JSON key, a pointer to the data member, and the skip flag.
// T comes from the member pointer, so each entry of a list can have its own type.
template <class R, class T>
struct Alan {
  std::string_view ad;
  // Applied as `kayit.*uye` to reach this member in a given record.
  T R::*uye;
  bool bosIseAtla;
};

// Builds an Alan with both template arguments deduced from the member pointer. The flag defaults
// to false, so only entries that pass true are marked to be left out when empty.
template <class R, class T>
constexpr Alan<R, T> A(std::string_view ad, T R::*uye, bool bosIseAtla = false) {
  return {ad, uye, bosIseAtla};
}

// The primary template is never defined, so asking for the list of a record that has no
// specialization below fails to compile.
template <class R>
struct Alanlar;

// An empty type that only carries a pack of record types; Kayitlar names the thirteen records
// specialized below.
template <class... T>
struct Turler {};
using Kayitlar =
    Turler<Kayit, Meydan, Imza, KayitOk, KayitHata, Istek, Karar, Komut, Sonuc, Kapat, TakmaAd, TakmaAdSonuc, KilitAc>;

// Each `hepsi` is a constexpr tuple of Alan values of differing types, and the tuple order is the
// wire order.
template <> struct Alanlar<Kayit> {
  static constexpr auto hepsi = std::make_tuple(
      A("proto", &Kayit::Proto), A("pubkey", &Kayit::Pubkey), A("platform", &Kayit::Platform),
      A("ad", &Kayit::Ad), A("surum", &Kayit::Surum), A("yetenekler", &Kayit::Yetenekler),
      A("anahtar_ozeti", &Kayit::AnahtarOzeti), A("ui", &Kayit::UI));
};
template <> struct Alanlar<Meydan> {
  static constexpr auto hepsi = std::make_tuple(A("nonce", &Meydan::Nonce), A("zaman", &Meydan::Zaman));
};
template <> struct Alanlar<Imza> {
  static constexpr auto hepsi = std::make_tuple(A("imza", &Imza::Imza));
};
template <> struct Alanlar<KayitOk> {
  // takma_ad is the only member here marked to be skipped when empty; kod has no flag.
  static constexpr auto hepsi = std::make_tuple(A("kod", &KayitOk::Kod), A("takma_ad", &KayitOk::TakmaAd, true));
};
template <> struct Alanlar<KayitHata> {
  static constexpr auto hepsi = std::make_tuple(A("neden", &KayitHata::Neden), A("url", &KayitHata::URL, true));
};
template <> struct Alanlar<Istek> {
  static constexpr auto hepsi =
      std::make_tuple(A("oturum_id", &Istek::OturumID), A("metin", &Istek::Metin),
                      A("komutlar", &Istek::Komutlar), A("zaman_asimi_sn", &Istek::ZamanAsimiSn));
};
template <> struct Alanlar<Karar> {
  static constexpr auto hepsi = std::make_tuple(A("oturum_id", &Karar::OturumID), A("onay", &Karar::Onay),
                                                A("neden", &Karar::Neden, true));
};
template <> struct Alanlar<Komut> {
  static constexpr auto hepsi = std::make_tuple(A("oturum_id", &Komut::OturumID), A("komut_id", &Komut::KomutID),
                                                A("komut", &Komut::Komut), A("parametreler", &Komut::Parametreler, true));
};
template <> struct Alanlar<Sonuc> {
  // The widest record, with nine entries: six are marked to be skipped when empty, and only
  // oturum_id, komut_id and ok are not.
  static constexpr auto hepsi = std::make_tuple(
      A("oturum_id", &Sonuc::OturumID), A("komut_id", &Sonuc::KomutID), A("ok", &Sonuc::Ok),
      A("hata", &Sonuc::Hata, true), A("alanlar", &Sonuc::Alanlar, true), A("ozet", &Sonuc::Ozet, true),
      A("ekran_no", &Sonuc::EkranNo, true), A("ekran_sayisi", &Sonuc::EkranSayisi, true),
      A("veri_b64", &Sonuc::VeriB64, true));
};
template <> struct Alanlar<Kapat> {
  static constexpr auto hepsi = std::make_tuple(A("oturum_id", &Kapat::OturumID), A("neden", &Kapat::Neden));
};
template <> struct Alanlar<TakmaAd> {
  static constexpr auto hepsi = std::make_tuple(A("takma_ad", &TakmaAd::TakmaAd));
};
template <> struct Alanlar<TakmaAdSonuc> {
  static constexpr auto hepsi = std::make_tuple(A("ok", &TakmaAdSonuc::Ok), A("takma_ad", &TakmaAdSonuc::TakmaAd),
                                                A("neden", &TakmaAdSonuc::Neden, true));
};
template <> struct Alanlar<KilitAc> {
  // KilitAc has no members, so its list is an empty tuple and a walk over it visits nothing.
  static constexpr auto hepsi = std::tuple<>();
};

}  // namespace yorvel::protokol::ic
