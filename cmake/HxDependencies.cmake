find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Iconv REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(LibXml2 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# hx_import_library(TARGET PREFIX HEADER LIBRARY)
# An imported target for a library that ships no CMake or pkg-config files;
# PREFIX_INCLUDE_DIR and PREFIX_LIBRARY hold what was found.
function(hx_import_library target prefix header library)
  find_path(${prefix}_INCLUDE_DIR ${header} REQUIRED)
  find_library(${prefix}_LIBRARY ${library} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${prefix}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${prefix}_INCLUDE_DIR})
endfunction()

# The Firebird client.
hx_import_library(Firebird::fbclient FIREBIRD ibase.h fbclient)

if(HX_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport Svg Test)
  # Metafile pictures of the print engine, both turned into SVG: WMF through
  # libwmf, EMF through libemf2svg. Only the libraries themselves are linked
  # (libwmf's pkg-config file also names X11, expat and others).
  pkg_check_modules(LIBWMF REQUIRED libwmf)
  find_library(LIBWMF_LIBRARY wmf REQUIRED)
  find_library(LIBWMFLITE_LIBRARY wmflite REQUIRED)
  add_library(LibWmf::wmf INTERFACE IMPORTED)
  set_target_properties(LibWmf::wmf PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LIBWMF_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${LIBWMF_LIBRARY};${LIBWMFLITE_LIBRARY}")
  hx_import_library(Emf2Svg::emf2svg EMF2SVG emf2svg.h emf2svg)
endif()
if(HX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
