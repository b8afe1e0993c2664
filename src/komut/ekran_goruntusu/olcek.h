// Down-scaling with the Catmull-Rom cubic (support 2), each of the four components of a pixel on
// its own, done as a horizontal then a vertical pass in single-precision floats with the weights
// and the order of every sum of stb_image_resize, so the result is the same to the bit. Rows are
// made a band at a time: nothing of the size of the whole source or result is held, and several
// threads can make different bands of one result.
#pragma once

#include <cstdint>
#include <vector>

namespace yorvel::komut {

struct Goruntu;

// The weights of one scaling (source size to result size), shared by every band of it.
class CatmullRom {
 public:
  CatmullRom(int kaynakGenislik, int kaynakYukseklik, int hedefGenislik, int hedefYukseklik);
  int HedefGenislik() const { return hedefGenislik_; }
  int HedefYukseklik() const { return hedefYukseklik_; }

 private:
  friend class CatmullRomBandi;
  // Result pixel i of one direction is the sum over `dokunus` consecutive source pixels from
  // ilk[i] of the pixel times agirlik[i * dokunus + t], taken in that order (zero weights pad the
  // pixels that have fewer taps: they add nothing). Source pixels beyond an edge, as far as `pay`
  // past it, are the edge's.
  struct Yon {
    int pay = 0;
    int dokunus = 0;
    std::vector<int> ilk;
    std::vector<float> agirlik;
  };
  static Yon yonHesapla(int giris, int cikis);

  int kaynakGenislik_, kaynakYukseklik_, hedefGenislik_, hedefYukseklik_;
  Yon yatay_, dikey_;
};

// One thread's maker of result rows: the source rows it has resampled horizontally stay in a
// small ring, so rows asked for in order are made once each.
class CatmullRomBandi {
 public:
  // `g` must be a valid image of the scaling's source size, and outlive this.
  CatmullRomBandi(const CatmullRom& c, const Goruntu& g);
  // Result rows [ilk, ilk + n) into `hedef`, without padding, in the source's pixel layout.
  void Satirlar(int ilk, int n, std::uint8_t* hedef);

 private:
  using F4 = float __attribute__((vector_size(16)));
  const F4* yatayda(int kaynakSatiri);

  const CatmullRom& c_;
  const Goruntu& g_;
  std::vector<F4> cozulmus_;     // one source row as floats, with its edge pixels repeated
  std::vector<F4> halka_;        // horizontally resampled source rows, enCokDokunus of them
  std::vector<int> halkadaki_;   // which source row each slot of the ring holds (-1: none)
  std::vector<const F4*> satirlar_;  // the rows of one result row's taps
};

}  // namespace yorvel::komut
