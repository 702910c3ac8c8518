# Outside libraries, found once for every module. `make deps` installs them all
# (scripts/packages.txt), so each is required. Modules link the targets below.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(TBB REQUIRED)
find_package(PkgConfig REQUIRED)

if(TOLVEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address)
  add_link_options(-fsanitize=address)
endif()

# tolvex_pkg(<name> <pkg-config module>...) -> imported target pkg::<name>
function(tolvex_pkg name)
  if(TARGET pkg::${name})
    return()
  endif()
  pkg_check_modules(TOLVEX_PKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(pkg::${name} ALIAS PkgConfig::TOLVEX_PKG_${name})
endfunction()

tolvex_pkg(sqlite3 sqlite3)
