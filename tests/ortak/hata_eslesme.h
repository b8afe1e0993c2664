// Assertions on errors that print the error's text when they fail:
//   ASSERT_TAMAM(Yaz(...));        // a Hata that must be empty
//   EXPECT_TAMAM(Oku(...));        // a Beklenen<T> that must hold a value
//   EXPECT_HATALI(Oku(...));       // one that must fail
#pragma once

#include <gtest/gtest.h>

#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::test {

inline const Hata& hatasi(const Hata& h) { return h; }
template <class T>
const Hata& hatasi(const Beklenen<T>& b) {
  return b.hata();
}

template <class T>
::testing::AssertionResult TamamMi(const char* ifade, const T& sonuc) {
  const Hata& h = hatasi(sonuc);
  if (!h) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ifade << " hata verdi: " << h.Metin();
}

template <class T>
::testing::AssertionResult HataliMi(const char* ifade, const T& sonuc) {
  if (hatasi(sonuc)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ifade << " hata vermedi";
}

}  // namespace yorvel::test

#define EXPECT_TAMAM(x) EXPECT_PRED_FORMAT1(::yorvel::test::TamamMi, x)
#define ASSERT_TAMAM(x) ASSERT_PRED_FORMAT1(::yorvel::test::TamamMi, x)
#define EXPECT_HATALI(x) EXPECT_PRED_FORMAT1(::yorvel::test::HataliMi, x)
#define ASSERT_HATALI(x) ASSERT_PRED_FORMAT1(::yorvel::test::HataliMi, x)
