find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Network Concurrent PrintSupport Test)

pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBXCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
# libharu ships no pkg-config file: the library and its header are found by name.
add_library(tilva_hpdf INTERFACE IMPORTED)
target_include_directories(tilva_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(tilva_hpdf INTERFACE ${HPDF_LIBRARY})
# libpng reads the PNG pictures drawn into PDFs (libharu's own PNG loader ends the process on
# damaged data).
find_package(PNG REQUIRED)

# The JSON reader of the texts read in bulk (a push to the sync server, the lines of the sales
# history); nlohmann/json writes them and reads the rest.
find_package(simdjson CONFIG REQUIRED)

# The sync server's PostgreSQL store (libpqxx over libpq) and its tokens and HTTPS (OpenSSL).
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
find_package(OpenSSL REQUIRED)

# The sync server's HTTP front (Boost.Beast and Asio, header-only) and its gzip answers.
find_package(Boost 1.74 REQUIRED)
find_package(ZLIB REQUIRED)
