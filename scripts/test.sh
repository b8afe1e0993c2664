#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build (GUI tests under a virtual display), the same
# tests under AddressSanitizer + UndefinedBehaviorSanitizer, the concurrent parts under
# ThreadSanitizer, the Windows cross-build with its tests under Wine, and the user's whole road
# with yorvel.exe under Wine against the Linux build's relay (after the linux and windows steps),
# and the operator's web console in Debian's chromium against the Linux build's relay and agent.
# Usage: scripts/test.sh [linux|asan|tsan|windows|wine|konsol ...]   (default: all)
set -uo pipefail
kok="$(cd "$(dirname "$0")/.." && pwd)"
cd "$kok"
adimlar=("$@")
[ ${#adimlar[@]} -eq 0 ] && adimlar=(linux asan tsan windows wine konsol)
jobs=$(nproc)
sonuc=0
gecen=0
kalan=0

kaydet() {  # name, exit code
  if [ "$2" -eq 0 ]; then gecen=$((gecen + 1)); echo "== $1: passed"; else kalan=$((kalan + 1)); sonuc=1; echo "== $1: FAILED"; fi
}

insa() {  # build dir, extra cmake args... [-- targets...]
  local dizin=$1; shift
  local ayarlar=() hedefler=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ayarlar+=("$1"); shift; done
  [ $# -gt 0 ] && shift && hedefler=("$@")
  cmake -S . -B "$dizin" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ayarlar[@]}" >"$dizin.cmake.log" 2>&1 \
    || { cat "$dizin.cmake.log"; return 1; }
  ninja -C "$dizin" -j"$jobs" "${hedefler[@]}" >"$dizin.ninja.log" 2>&1 || { tail -n 80 "$dizin.ninja.log"; return 1; }
}

for adim in "${adimlar[@]}"; do
  case "$adim" in
    linux)
      insa build-test -DCMAKE_CXX_COMPILER=g++ \
        && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-test --output-on-failure -j"$jobs" -LE wine
      kaydet "linux (g++)" $?
      ;;
    asan)
      insa build-asan -DCMAKE_CXX_COMPILER=clang++-14 -DYORVEL_SANITIZE=ON \
        && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
           xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE gui
      kaydet "asan+ubsan (clang)" $?
      ;;
    tsan)
      # The concurrent parts: contexts and signals, the relay client, the transports, the executor, the dialogs,
      # and the relay's core with its writer thread.
      tsan_testleri=(temel_test baglanti_test tasima_test komut_test ui_test relay_test)
      insa build-tsan -DCMAKE_CXX_COMPILER=clang++-14 -DYORVEL_TSAN=ON -- "${tsan_testleri[@]}" \
        && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$kok/tests/tsan.supp" \
           ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R "^($(IFS='|'; echo "${tsan_testleri[*]}"))\$"
      kaydet "tsan (clang)" $?
      ;;
    windows)
      export WINEDEBUG=-all
      # The Windows transport's tests under Wine talk to Linux peers (vori-relay, karsi_uc) of the Linux build.
      if insa build-test -DCMAKE_CXX_COMPILER=g++ -- vori-relay karsi_uc \
         && insa build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DYORVEL_LINUX_INSA="$kok/build-test"; then
        /usr/lib/wine/wineserver -p60 && /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1
        ctest --test-dir build-windows --output-on-failure -j"$jobs" -LE 'gui|uctan'
        r=$?
        /usr/lib/wine/wine64 build-windows/src/ajan/yorvel.exe --surum || r=1
        /usr/lib/wine/wineserver -k || true
        # The window tests on a virtual display, under a Wine server started there, so that Wine's
        # desktop opens on that display.
        /usr/lib/wine/wineserver -w || true
        xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '/usr/lib/wine/wineserver -p60
          ctest --test-dir build-windows --output-on-failure -L gui -LE uctan; s=$?
          /usr/lib/wine/wineserver -k; exit $s' || r=1
        kaydet "windows (mingw, wine)" $r
      else
        kaydet "windows (mingw, wine)" 1
      fi
      ;;
    wine)
      # vori-relay and vori-operator of the Linux build, yorvel.exe of the Windows build under a Wine
      # server started on the virtual display.
      export WINEDEBUG=-all
      if [ -x build-windows/src/ajan/yorvel.exe ] && insa build-test -DCMAKE_CXX_COMPILER=g++ -- uctan_wine_test; then
        /usr/lib/wine/wineserver -w || true
        YORVEL_WINDOWS_INSA="$kok/build-windows" xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '/usr/lib/wine/wineserver -p60
          ctest --test-dir build-test --output-on-failure -L wine; s=$?
          /usr/lib/wine/wineserver -k; exit $s'
        kaydet "wine (whole road)" $?
      else
        echo "the wine step needs the windows step's build (build-windows/src/ajan/yorvel.exe)"
        kaydet "wine (whole road)" 1
      fi
      ;;
    konsol)
      # A real relay, a real agent answering on the virtual display, playwright-core (installed by
      # scripts/paketleri-kur.sh) driving chromium. KONSOL_GORUNTU=<folder> keeps the pages' screenshots.
      if [ ! -d tests/konsol/node_modules/playwright-core ]; then
        echo "the konsol step needs playwright-core: scripts/paketleri-kur.sh installs it"
        kaydet "konsol (chromium)" 1
      elif insa build-test -DCMAKE_CXX_COMPILER=g++ -- vori-relay yorvel; then
        (cd tests/konsol && VORI_RELAY="$kok/build-test/src/relay/vori-relay" YORVEL="$kok/build-test/src/ajan/yorvel" \
          xvfb-run -a -s "-screen 0 1280x1024x24" node --test --test-timeout=120000 konsol.test.mjs)
        kaydet "konsol (chromium)" $?
      else
        kaydet "konsol (chromium)" 1
      fi
      ;;
    *) echo "unknown step: $adim"; exit 2 ;;
  esac
done

echo "suites: $gecen passed, $kalan failed"
exit $sonuc
