// The GDI capture on a real screen (Wine on an X display): a window of the test's own covers the
// primary display with a known picture, and the capture gives back exactly those pixels. Without a
// display there is nothing to draw on; the test is then skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "komut/ekran_goruntusu/ekran.h"

namespace yorvel::komut {
namespace {

// Four quadrants of known colours with a diagonal of white, as BGRX.
std::uint32_t desenPikseli(int x, int y, int g, int h) {
  // Diagonal pixels are tested first, so they are white in every quadrant. The split is at g/2 and
  // h/2: with g = 1920, columns 960 and up are the right half. Each value is one 32-bit BI_RGB DIB
  // word, whose low byte is blue, then green, then red.
  if (x == y) return 0x00FFFFFFu;
  const bool sag = x >= g / 2, alt = y >= h / 2;
  if (!sag && !alt) return 0x000000FFu;  // red
  if (sag && !alt) return 0x0000FF00u;   // green
  if (!sag && alt) return 0x00FF0000u;   // blue
  // The bottom-right quadrant gets a mixed value, so it differs from the other three quadrants and
  // from the white diagonal.
  return 0x00203040u;
}

// The picture the window paints: bgrx is row-major with genislik words per row, top row first,
// genislik * yukseklik words in all.
struct Desen {
  int genislik = 0, yukseklik = 0;
  std::vector<std::uint32_t> bgrx;
};

LRESULT CALLBACK desenPenceresi(HWND p, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    // The Desen pointer is read back from GWLP_USERDATA, where the test stores the address of its
    // local Desen. That Desen must outlive the window.
    const auto* d = reinterpret_cast<const Desen*>(GetWindowLongPtrW(p, GWLP_USERDATA));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(p, &ps);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = d->genislik;
    // A negative height makes the DIB top-down, so bgrx row 0 lands on the top screen row, as ayni
    // and desenPikseli assume.
    bi.bmiHeader.biHeight = -d->yukseklik;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // All rows are copied in one call, to the window's origin. The window is exactly the display's
    // size, so this covers the whole screen.
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(d->genislik), static_cast<DWORD>(d->yukseklik), 0, 0, 0,
                      static_cast<UINT>(d->yukseklik), d->bgrx.data(), &bi, DIB_RGB_COLORS);
    // EndPaint ends the paint that BeginPaint opened and validates the area, so WM_PAINT does not
    // keep coming back.
    EndPaint(p, &ps);
    return 0;
  }
  return DefWindowProcW(p, m, w, l);
}

void mesajlariIsle(int ms) {
  // The deadline is a DWORD, and the loop tests the signed difference, so it still works when
  // GetTickCount wraps. For example, son = 20 after a wrap and now = 0xFFFFFFF0 give son - now =
  // 36, which is over 0, so the loop keeps waiting.
  const DWORD son = GetTickCount() + static_cast<DWORD>(ms);
  while (static_cast<LONG>(son - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
}

TEST(EkranGdi, BilinenResimAynenYakalanir) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "ekran yok (DISPLAY tanımsız)";
  auto y = YerelEkranYakalayici();
  const auto ekranlar = y->Ekranlar();
  ASSERT_FALSE(ekranlar.empty());
  // Only the first reported display is covered and captured. Its x and y place the window.
  const EkranAlani a = ekranlar[0];
  ASSERT_GT(a.genislik, 0);
  ASSERT_GT(a.yukseklik, 0);

  Desen d;
  d.genislik = a.genislik;
  d.yukseklik = a.yukseklik;
  // The product is taken in size_t, so a large width times height cannot overflow int.
  d.bgrx.resize(static_cast<std::size_t>(a.genislik) * static_cast<std::size_t>(a.yukseklik));
  for (int j = 0; j < a.yukseklik; ++j)
    for (int i = 0; i < a.genislik; ++i)
      d.bgrx[static_cast<std::size_t>(j) * static_cast<std::size_t>(a.genislik) + static_cast<std::size_t>(i)] =
          desenPikseli(i, j, a.genislik, a.yukseklik);

  WNDCLASSW sinif{};
  sinif.lpfnWndProc = &desenPenceresi;
  sinif.hInstance = GetModuleHandleW(nullptr);
  sinif.lpszClassName = L"YorvelEkranDeseni";
  RegisterClassW(&sinif);
  // WS_POPUP has no frame, so the client area is the whole display rectangle. TOPMOST keeps other
  // windows from covering the picture. Without WS_VISIBLE nothing is painted until ShowWindow,
  // which runs after the Desen pointer has been stored.
  HWND p = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, sinif.lpszClassName, L"desen", WS_POPUP, a.x, a.y,
                           a.genislik, a.yukseklik, nullptr, nullptr, sinif.hInstance, nullptr);
  ASSERT_NE(p, nullptr);
  SetWindowLongPtrW(p, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
  ShowWindow(p, SW_SHOW);
  UpdateWindow(p);

  // The window reaches the X server asynchronously: capture until the picture is there.
  Beklenen<Goruntu> g = Hata::Yeni("yakalanmadı");
  // Compares one captured pixel, at (yy * r.genislik + x) * 4, with the drawn word. Byte 0 must
  // equal bits 16–23 and byte 2 the low byte, so the capture must hold R, G, B and then an alpha
  // of 255.
  auto ayni = [&](const Goruntu& r, int x, int yy) {
    const std::uint32_t b = desenPikseli(x, yy, a.genislik, a.yukseklik);
    const std::uint8_t* q = r.piksel.data() + (static_cast<std::size_t>(yy) * static_cast<std::size_t>(r.genislik) +
                                               static_cast<std::size_t>(x)) * 4;
    return q[0] == (b >> 16 & 0xFF) && q[1] == (b >> 8 & 0xFF) && q[2] == (b & 0xFF) && q[3] == 255;
  };
  // The loop tries up to 100 rounds of about 50 ms, roughly 5 s. It stops once the width matches
  // and one sample in the top-left quadrant and one in the bottom-right quadrant match.
  for (int k = 0; k < 100; ++k) {
    mesajlariIsle(50);
    // g keeps the last attempt even when it failed, so the assertions below can print its error.
    g = y->Yakala(a);
    if (g && g->genislik == a.genislik && ayni(*g, a.genislik / 4, a.yukseklik / 4) &&
        ayni(*g, a.genislik * 3 / 4, a.yukseklik * 3 / 4))
      break;
  }
  // The window is destroyed before any ASSERT can end the test, so a failure never leaves the
  // screen covered.
  DestroyWindow(p);
  UnregisterClassW(sinif.lpszClassName, sinif.hInstance);

  ASSERT_TRUE(g) << g.hata().Metin();
  ASSERT_EQ(g->genislik, a.genislik);
  ASSERT_EQ(g->yukseklik, a.yukseklik);
  // Four bytes per pixel.
  ASSERT_EQ(g->piksel.size(), static_cast<std::size_t>(a.genislik) * static_cast<std::size_t>(a.yukseklik) * 4);
  int farkli = 0;
  // The check samples every 7th row and every 5th column. A 1920×1080 display gives 155 rows × 384
  // columns.
  for (int j = 0; j < a.yukseklik; j += 7)
    for (int i = 0; i < a.genislik; i += 5)
      if (!ayni(*g, i, j)) ++farkli;
  EXPECT_EQ(farkli, 0) << "pixels that differ from the drawn picture";
  EXPECT_FALSE(tekRenkMi(*g));
}

}  // namespace
}  // namespace yorvel::komut
