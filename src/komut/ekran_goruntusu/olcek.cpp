#include "komut/ekran_goruntusu/olcek.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "komut/ekran_goruntusu/ekran.h"

namespace yorvel::komut {
namespace {

float catmullRom(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return 1 - x * x * (2.5f - 1.5f * x);
  if (x < 2.0f) return 2 - x * (4 + x * (0.5f * x - 2.5f));
  return 0.0f;
}

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

using U8x4 = std::uint8_t __attribute__((vector_size(4)));

// A pixel's four components back to bytes: v × 255 rounded half up, held within 0..255. The
// rounding is done in floats but exactly: the whole part and the fraction of a float below 2^23
// are exact.
void baytlara(F4 v, std::uint8_t* h) {
  const F4 f = v * 255.0f;
  I4 t = __builtin_convertvector(f, I4);  // towards zero
  const F4 kesir = f - __builtin_convertvector(t, F4);
  t -= kesir >= 0.5f;  // a true comparison is -1
  t &= ~(t < 0);
  const I4 buyuk = t > 255;
  t = (t & ~buyuk) | (255 & buyuk);
  const U8x4 b = __builtin_convertvector(t, U8x4);
  std::memcpy(h, &b, 4);
}

// The sums of the horizontal pass over a row: result pixel k from the taps on kaynak[ilk[k]...].
// N is the number of taps when the compiler is to know it (it unrolls the sum; the usual scales
// have 5 to 8), else 0 and `n` counts them.
template <std::size_t N>
void yatayTopla(const F4* kaynak, const int* ilk, const float* w, std::size_t n, int genislik, F4* h) {
  const std::size_t say = N != 0 ? N : n;
  for (int k = 0; k < genislik; ++k, w += say) {
    const F4* p = kaynak + ilk[k];
    F4 t{0, 0, 0, 0};
    for (std::size_t i = 0; i < say; ++i) t += p[i] * w[i];
    h[k] = t;
  }
}

// The sums of the vertical pass into one result row of bytes. With N known, the rows and weights
// are copied where the byte stores into `h` cannot reach them (a byte store may alias anything),
// so the compiler keeps them in registers.
template <std::size_t N>
void dikeyTopla(const F4* const* satirlar, const float* agirlik, std::size_t m, std::size_t genislik, std::uint8_t* h) {
  constexpr std::size_t kYer = N != 0 ? N : 1;
  const F4* yerelSatir[kYer];
  float yerelAgirlik[kYer];
  if constexpr (N != 0) {
    std::copy_n(satirlar, N, yerelSatir);
    std::copy_n(agirlik, N, yerelAgirlik);
  }
  const F4* const* r = N != 0 ? yerelSatir : satirlar;
  const float* w = N != 0 ? yerelAgirlik : agirlik;
  const std::size_t say = N != 0 ? N : m;
  for (std::size_t x = 0; x < genislik; ++x) {
    F4 t{0, 0, 0, 0};
    for (std::size_t i = 0; i < say; ++i) t += r[i][x] * w[i];
    baytlara(t, h + x * 4);
  }
}

}  // namespace

// Every source pixel n (with a margin past both edges) reaches the result pixels within two
// result pixels of its centre, weighted by the kernel in result units times the scale; each result
// pixel's weights are then divided by their sum.
CatmullRom::Yon CatmullRom::yonHesapla(int giris, int cikis) {
  const float olcek = static_cast<float>(cikis) / static_cast<float>(giris);
  const float yaricap = 2.0f / olcek;
  Yon y;
  y.pay = static_cast<int>(std::ceil(2.0f * 2 / olcek)) / 2;
  std::vector<int> ilk(static_cast<std::size_t>(cikis), 0);
  std::vector<std::vector<float>> agirlik(static_cast<std::size_t>(cikis));
  for (int n = -y.pay; n < giris + y.pay; ++n) {
    const float merkez = static_cast<float>(n) + 0.5f;
    const float cikistaMerkez = merkez * olcek;
    const int bas = static_cast<int>(std::floor(static_cast<double>((merkez - yaricap) * olcek) + 0.5));
    const int son = static_cast<int>(std::floor(static_cast<double>((merkez + yaricap) * olcek) - 0.5));
    for (int k = std::max(bas, 0); k <= son && k < cikis; ++k) {
      auto& w = agirlik[static_cast<std::size_t>(k)];
      if (w.empty()) ilk[static_cast<std::size_t>(k)] = n;
      // The pixels reaching one result pixel are consecutive: first to last grows with n.
      w.push_back(catmullRom((static_cast<float>(k) + 0.5f) - cikistaMerkez) * olcek);
    }
  }
  for (const auto& w : agirlik) y.dokunus = std::max(y.dokunus, static_cast<int>(w.size()));
  y.ilk = std::move(ilk);
  y.agirlik.assign(static_cast<std::size_t>(cikis) * static_cast<std::size_t>(y.dokunus), 0.0f);
  for (std::size_t k = 0; k < agirlik.size(); ++k) {
    float toplam = 0;
    for (float w : agirlik[k]) toplam += w;
    const float carpan = 1 / toplam;
    for (std::size_t t = 0; t < agirlik[k].size(); ++t)
      y.agirlik[k * static_cast<std::size_t>(y.dokunus) + t] = agirlik[k][t] * carpan;
  }
  return y;
}

CatmullRom::CatmullRom(int kaynakGenislik, int kaynakYukseklik, int hedefGenislik, int hedefYukseklik)
    : kaynakGenislik_(kaynakGenislik),
      kaynakYukseklik_(kaynakYukseklik),
      hedefGenislik_(hedefGenislik),
      hedefYukseklik_(hedefYukseklik),
      yatay_(yonHesapla(kaynakGenislik, hedefGenislik)),
      dikey_(yonHesapla(kaynakYukseklik, hedefYukseklik)) {}

// A row with `pay` edge pixels either side and room for the zero-weighted taps after the last.
CatmullRomBandi::CatmullRomBandi(const CatmullRom& c, const Goruntu& g)
    : c_(c),
      g_(g),
      cozulmus_(static_cast<std::size_t>(c.kaynakGenislik_ + 2 * c.yatay_.pay + c.yatay_.dokunus)),
      halka_(static_cast<std::size_t>(c.dikey_.dokunus) * static_cast<std::size_t>(c.hedefGenislik_)),
      halkadaki_(static_cast<std::size_t>(c.dikey_.dokunus), -1),
      satirlar_(static_cast<std::size_t>(c.dikey_.dokunus)) {}

// The taps of one result row are consecutive source rows, at most `dokunus` of them, which the
// ring holds without two sharing a slot.
const CatmullRomBandi::F4* CatmullRomBandi::yatayda(int kaynakSatiri) {
  kaynakSatiri = std::clamp(kaynakSatiri, 0, c_.kaynakYukseklik_ - 1);
  const auto yer = static_cast<std::size_t>(kaynakSatiri % c_.dikey_.dokunus);
  F4* h = halka_.data() + yer * static_cast<std::size_t>(c_.hedefGenislik_);
  if (halkadaki_[yer] == kaynakSatiri) return h;
  // A row of a capture that broke off is read all the same (its memory is there); the caller
  // throws the result away.
  (void)g_.SatirlarGeldi(kaynakSatiri + 1);
  const CatmullRom::Yon& y = c_.yatay_;
  const std::uint8_t* s = g_.Satir(kaynakSatiri);
  F4* d = cozulmus_.data() + y.pay;
  for (int x = 0; x < c_.kaynakGenislik_; ++x, s += 4) {  // each component / 255
    U8x4 b;
    std::memcpy(&b, s, 4);
    d[x] = __builtin_convertvector(b, F4) / 255.0f;
  }
  std::fill(cozulmus_.begin(), cozulmus_.begin() + y.pay, d[0]);
  std::fill(d + c_.kaynakGenislik_, cozulmus_.data() + cozulmus_.size(), d[c_.kaynakGenislik_ - 1]);
  const F4* kaynak = cozulmus_.data() + y.pay;
  const std::size_t n = static_cast<std::size_t>(y.dokunus);
  switch (n) {
    case 5: yatayTopla<5>(kaynak, y.ilk.data(), y.agirlik.data(), n, c_.hedefGenislik_, h); break;
    case 6: yatayTopla<6>(kaynak, y.ilk.data(), y.agirlik.data(), n, c_.hedefGenislik_, h); break;
    case 7: yatayTopla<7>(kaynak, y.ilk.data(), y.agirlik.data(), n, c_.hedefGenislik_, h); break;
    case 8: yatayTopla<8>(kaynak, y.ilk.data(), y.agirlik.data(), n, c_.hedefGenislik_, h); break;
    default: yatayTopla<0>(kaynak, y.ilk.data(), y.agirlik.data(), n, c_.hedefGenislik_, h);
  }
  halkadaki_[yer] = kaynakSatiri;
  return h;
}

void CatmullRomBandi::Satirlar(int ilk, int n, std::uint8_t* hedef) {
  const CatmullRom::Yon& y = c_.dikey_;
  const std::size_t genislik = static_cast<std::size_t>(c_.hedefGenislik_);
  const std::size_t m = static_cast<std::size_t>(y.dokunus);
  for (int j = ilk; j < ilk + n; ++j, hedef += genislik * 4) {
    const float* w = y.agirlik.data() + static_cast<std::size_t>(j) * m;
    for (std::size_t t = 0; t < m; ++t) satirlar_[t] = yatayda(y.ilk[static_cast<std::size_t>(j)] + static_cast<int>(t));
    switch (m) {
      case 5: dikeyTopla<5>(satirlar_.data(), w, m, genislik, hedef); break;
      case 6: dikeyTopla<6>(satirlar_.data(), w, m, genislik, hedef); break;
      case 7: dikeyTopla<7>(satirlar_.data(), w, m, genislik, hedef); break;
      case 8: dikeyTopla<8>(satirlar_.data(), w, m, genislik, hedef); break;
      default: dikeyTopla<0>(satirlar_.data(), w, m, genislik, hedef);
    }
  }
}

}  // namespace yorvel::komut
