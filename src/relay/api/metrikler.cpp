/*
 * Renders the relay's and the agent server's figures as Prometheus text: each metric is a HELP and
 * a TYPE line followed by its samples. The depot-write histogram holds a count per bucket, and is
 * turned here into the format's cumulative buckets. The +Inf bucket and _count both come from the
 * total count, and _sum from the summed seconds.
 */
#include "relay/api/metrikler.h"

#include <cstdio>

namespace yorvel::relay {
namespace {

std::string sayi(double d) {
  char t[32];
  // %.9g gives up to nine significant digits and drops trailing zeros, so 0.005 prints as 0.005
  // and 3.0 as 3.
  std::snprintf(t, sizeof t, "%.9g", d);
  return t;
}

void baslik(std::string& m, const char* ad, const char* tur, const char* aciklama) {
  // The help text is written as given, so it must not hold a line break of its own.
  m += std::string("# HELP ") + ad + " " + aciklama + "\n# TYPE " + ad + " " + tur + "\n";
}

void tek(std::string& m, const char* ad, const char* tur, const char* aciklama, double deger) {
  baslik(m, ad, tur, aciklama);
  m += std::string(ad) + " " + sayi(deger) + "\n";
}

}  // namespace

std::string MetrikMetni(const RelayOlcumleri& r, const WsDurumu& s) {
  std::string m;
  tek(m, "vori_bagli_cihaz", "gauge", "Kayıt olmuş ve bağlı cihazlar.", static_cast<double>(r.bagliCihaz));
  tek(m, "vori_ajan_baglantisi", "gauge", "Ajan sunucusunun açık bağlantıları, kayıt olmamışlar dahil.",
      static_cast<double>(s.baglanti));
  tek(m, "vori_kayitsiz_baglanti", "gauge", "Henüz kayıt olmamış bağlantılar.", static_cast<double>(s.kayitsiz));
  tek(m, "vori_kayit_toplam", "counter", "Başlangıçtan beri tamamlanan kayıtlar.", static_cast<double>(r.kayit));
  tek(m, "vori_istek_toplam", "counter", "Cihazlara gönderilen oturum istekleri.", static_cast<double>(r.istek));
  tek(m, "vori_komut_toplam", "counter", "Cihazlara gönderilen komutlar.", static_cast<double>(r.komut));
  baslik(m, "vori_sonuc_toplam", "counter", "Aktif oturumlardan gelen sonuçlar, sonuca göre.");
  // One HELP and TYPE header is shared by both labelled samples, as the format expects for one
  // metric name.
  m += "vori_sonuc_toplam{sonuc=\"tamam\"} " + sayi(static_cast<double>(r.sonucTamam)) + "\n";
  m += "vori_sonuc_toplam{sonuc=\"hata\"} " + sayi(static_cast<double>(r.sonucHata)) + "\n";
  baslik(m, "vori_depo_yazma_saniye", "histogram", "Cihaz durumunun depoya her yazılışının süresi.");
  // Each bucket's line is the running sum up to its bound: per-bucket counts 2, 3 and 1 are
  // written as 2, 5 and 6.
  std::uint64_t birikmis = 0;
  for (std::size_t i = 0; i < kDepoSureSinirlari.size(); ++i) {
    birikmis += r.depoYazma.kovalar[i];
    m += "vori_depo_yazma_saniye_bucket{le=\"" + sayi(kDepoSureSinirlari[i]) + "\"} " +
         sayi(static_cast<double>(birikmis)) + "\n";
  }
  // +Inf takes the total count rather than the last running sum, so writes slower than the largest
  // bound are counted here.
  m += "vori_depo_yazma_saniye_bucket{le=\"+Inf\"} " + sayi(static_cast<double>(r.depoYazma.sayi)) + "\n";
  m += "vori_depo_yazma_saniye_sum " + sayi(r.depoYazma.toplamSn) + "\n";
  m += "vori_depo_yazma_saniye_count " + sayi(static_cast<double>(r.depoYazma.sayi)) + "\n";
  return m;
}

}  // namespace yorvel::relay
