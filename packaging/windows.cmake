# Installation on Windows: one folder that the zip holds as it is (cmake --install BUILD --prefix
# FOLDER):
#   laneguard.exe, laneguard-demo.exe, the DLLs they load
#   pic/ sound/ music/ text/ lang/    the asset pack and its English edition
#   fonts/                            the brush and plain fonts the game draws text with
#   licenses/                         the fonts' and the libraries' licence texts
#   README.txt
# The game finds its data beside the .exe, and its fonts in fonts/ there.
target_compile_definitions(laneguard PRIVATE LANEGUARD_INSTALLED_DATA=".")

# Font files to ship, each with the folder of its Debian package's copyright file; the game finds
# them by the family names in the files, so any face of the fallback chain may be listed here.
set(LANEGUARD_WINDOWS_FONTS
  "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf|fonts-kaushanscript"
  "/usr/share/fonts/truetype/klee/KleeOne-SemiBold.ttf|fonts-klee"
  "/usr/share/fonts/truetype/kouzan-mouhitsu/kouzan-mouhitsu-gyosho.ttf|fonts-kouzan-mouhitsu"
  "/usr/share/fonts/truetype/aoyagi-kouzan-t/AoyagiKouzanT.ttf|fonts-aoyagi-kouzan-t"
  "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf|fonts-ipafont-gothic"
  CACHE STRING "Fonts shipped beside the Windows game: FILE|DEBIAN-PACKAGE entries")

# Where the DLLs come from: the libraries' prefix, then the compiler's own runtime folders.
set(LANEGUARD_DLL_DIRS ${LANEGUARD_MINGW_PREFIX}/bin /usr/${LANEGUARD_MINGW_TRIPLET}/lib)
file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${LANEGUARD_MINGW_TRIPLET}/*-posix)
list(APPEND LANEGUARD_DLL_DIRS ${gcc_dirs})
find_program(LANEGUARD_OBJDUMP NAMES ${LANEGUARD_MINGW_TRIPLET}-objdump REQUIRED)

install(TARGETS laneguard RUNTIME DESTINATION .)
foreach(dir pic sound music text lang)
  install(DIRECTORY ${LANEGUARD_DATA_DIR}/${dir} DESTINATION .
          FILES_MATCHING PATTERN "*.png" PATTERN "*.ogg" PATTERN "*.csv" PATTERN "faces.txt")
endforeach()
foreach(entry ${LANEGUARD_WINDOWS_FONTS})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 font)
  list(GET entry 1 package)
  install(FILES ${font} DESTINATION fonts)
  install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses/${package})
endforeach()
install(DIRECTORY ${LANEGUARD_MINGW_PREFIX}/licenses/ DESTINATION licenses)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt DESTINATION .)

# The DLLs the programs load (the game and the demo tool, which tools/demo installs), found by walking their import tables.
install(CODE "
  set(LANEGUARD_OBJDUMP \"${LANEGUARD_OBJDUMP}\")
  set(LANEGUARD_DLL_DIRS \"${LANEGUARD_DLL_DIRS}\")
  set(LANEGUARD_PROGRAMS \"$<TARGET_FILE:laneguard>;$<TARGET_FILE:laneguard-demo>\")
  set(LANEGUARD_DLL_DEST \"\${CMAKE_INSTALL_PREFIX}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows_dlls.cmake\")
")
