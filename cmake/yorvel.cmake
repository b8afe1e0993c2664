# Shared build rules: warnings, sanitizers, the platform suffix, and one-line declarations of a
# subsystem library and of a test.

if(WIN32)
  set(YORVEL_PLATFORM windows)
else()
  set(YORVEL_PLATFORM linux)
endif()

add_library(yorvel_ayarlar INTERFACE)
target_compile_options(yorvel_ayarlar INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
# g++ 12 reports overlapping copies inside std::string concatenation at -O3 that cannot happen
# (a known false positive of that release); it would drown real warnings in release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(yorvel_ayarlar INTERFACE -Wno-restrict)
endif()
target_include_directories(yorvel_ayarlar INTERFACE ${PROJECT_SOURCE_DIR}/src)
# One section per function and object, so that a link with --gc-sections drops the unused ones.
target_compile_options(yorvel_ayarlar INTERFACE -ffunction-sections -fdata-sections)
if(WIN32)
  target_compile_definitions(yorvel_ayarlar INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601)
  target_link_options(yorvel_ayarlar INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(YORVEL_SANITIZE)
  target_compile_options(yorvel_ayarlar INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(yorvel_ayarlar INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(yorvel_ayarlar INTERFACE
      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/sanitizer-ignore.txt)
  endif()
endif()
if(YORVEL_TSAN)
  target_compile_options(yorvel_ayarlar INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(yorvel_ayarlar INTERFACE -fsanitize=thread)
endif()

# yorvel_kitaplik(NAME [KLASOR [ALTLAR]] SOURCES a.cpp b.cpp PLATFORM c DEPS x y)
# PLATFORM c adds c_linux.cpp or c_windows.cpp, whichever fits the target. KLASOR takes every *.cpp
# of the calling folder (ALTLAR: and of its sub-folders) but the other platform's files.
function(yorvel_kitaplik ad)
  cmake_parse_arguments(K "KLASOR;ALTLAR" "" "SOURCES;PLATFORM;DEPS" ${ARGN})
  set(kaynaklar ${K_SOURCES})
  foreach(p IN LISTS K_PLATFORM)
    list(APPEND kaynaklar ${p}_${YORVEL_PLATFORM}.cpp)
  endforeach()
  if(K_KLASOR)
    set(secim)
    if(K_ALTLAR)
      set(secim ALTLAR)
    endif()
    yorvel_kaynaklar(bulunan ${secim})
    list(APPEND kaynaklar ${bulunan})
  endif()
  add_library(${ad} STATIC ${kaynaklar})
  target_link_libraries(${ad} PUBLIC yorvel_ayarlar ${K_DEPS})
endfunction()

# yorvel_program(NAME SOURCES main.cpp DEPS x y [WMAIN]) — an executable with the shared build
# rules. WMAIN: on Windows its entry point is wmain/wWinMain (-municode).
function(yorvel_program ad)
  cmake_parse_arguments(P "WMAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${ad} ${P_SOURCES})
  target_link_libraries(${ad} PRIVATE yorvel_ayarlar ${P_DEPS})
  if(P_WMAIN AND WIN32)
    target_compile_options(${ad} PRIVATE -municode)
    target_link_options(${ad} PRIVATE -municode)
  endif()
endfunction()

# yorvel_test(NAME [KLASOR [ALTLAR]] SOURCES a_test.cpp PLATFORM c DEPS lib LABELS gui) — a
# GoogleTest executable registered with CTest, linked with the suites' common library
# (tests/ortak). KLASOR takes every *_test.cpp of the calling folder (ALTLAR: and of its
# sub-folders), *_linux_test.cpp or *_windows_test.cpp only on its own platform, and no
# *_gui_test.cpp (those need a display: a suite of their own). PLATFORM c adds c_linux.cpp or
# c_windows.cpp. LABELS marks tests that need something special (gui, ag). No test is made when
# KLASOR finds nothing and nothing else is named.
function(yorvel_test ad)
  if(NOT YORVEL_TESTLER)
    return()
  endif()
  cmake_parse_arguments(T "KLASOR;ALTLAR" "" "SOURCES;PLATFORM;DEPS;LABELS" ${ARGN})
  set(kaynaklar ${T_SOURCES})
  if(T_KLASOR)
    set(secim)
    if(T_ALTLAR)
      set(secim ALTLAR)
    endif()
    yorvel_kaynaklar(bulunan TESTLER ${secim})
    if(NOT bulunan AND NOT kaynaklar)
      return()
    endif()
    list(APPEND kaynaklar ${bulunan})
  endif()
  foreach(p IN LISTS T_PLATFORM)
    list(APPEND kaynaklar ${p}_${YORVEL_PLATFORM}.cpp)
  endforeach()
  add_executable(${ad} ${kaynaklar})
  target_link_libraries(${ad} PRIVATE yorvel_ayarlar yorvel_test_ortak ${T_DEPS} GTest::gtest GTest::gmock
    GTest::gtest_main)
  add_test(NAME ${ad} COMMAND ${ad})
  set_tests_properties(${ad} PROPERTIES TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${ad} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# The crypto library under Ed25519, SHA-256, the random source and the Linux key protection:
# OpenSSL's libcrypto on Linux (the TLS transport loads it anyway), libgcrypt in the static
# Windows build.
if(NOT TARGET yorvel_kripto)
  add_library(yorvel_kripto INTERFACE)
  if(WIN32)
    find_library(GCRYPT_LIB NAMES libgcrypt.a gcrypt REQUIRED)
    find_library(GPGERROR_LIB NAMES libgpg-error.a gpg-error REQUIRED)
    target_link_libraries(yorvel_kripto INTERFACE ${GCRYPT_LIB} ${GPGERROR_LIB} ws2_32)
  else()
    find_package(OpenSSL 3.0 REQUIRED)
    target_link_libraries(yorvel_kripto INTERFACE OpenSSL::Crypto)
  endif()
endif()

# Every *.cpp of the calling folder except platform files of the other platform; with ALTLAR also
# those of its sub-folders. With TESTLER every *_test.cpp but *_gui_test.cpp, and *_linux_test.cpp
# or *_windows_test.cpp only on its own platform.
function(yorvel_kaynaklar sonuc)
  cmake_parse_arguments(K "ALTLAR;TESTLER" "" "" ${ARGN})
  set(desen *.cpp)
  if(K_TESTLER)
    set(desen *_test.cpp)
  endif()
  if(K_ALTLAR)
    file(GLOB_RECURSE hepsi CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${desen})
  else()
    file(GLOB hepsi CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${desen})
  endif()
  set(secilen)
  foreach(f IN LISTS hepsi)
    if(f MATCHES "_(linux|windows)(_test)?\\.cpp$" AND NOT f MATCHES "_${YORVEL_PLATFORM}(_test)?\\.cpp$")
      continue()
    endif()
    if(K_TESTLER AND f MATCHES "_gui_test\\.cpp$")
      continue()
    endif()
    list(APPEND secilen ${f})
  endforeach()
  set(${sonuc} ${secilen} PARENT_SCOPE)
endfunction()

# Header-only libraries from Debian's /usr/include. The Windows cross-build cannot search
# /usr/include as a whole (it would find glibc's headers), so it sees only these folders through
# links in the build tree.
if(NOT TARGET yorvel_basliklar)
  add_library(yorvel_basliklar INTERFACE)
  if(WIN32)
    set(baslik_koku ${CMAKE_BINARY_DIR}/ortak-basliklar)
    file(MAKE_DIRECTORY ${baslik_koku})
    foreach(klasor rapidjson stb)
      if(EXISTS /usr/include/${klasor} AND NOT EXISTS ${baslik_koku}/${klasor})
        file(CREATE_LINK /usr/include/${klasor} ${baslik_koku}/${klasor} SYMBOLIC)
      endif()
    endforeach()
    target_include_directories(yorvel_basliklar SYSTEM INTERFACE ${baslik_koku})
  endif()
endif()
