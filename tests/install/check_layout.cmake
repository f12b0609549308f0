# The installed prefix PREFIX: the usual layout, nothing more in bin/, square icons of the size
# their folder names, and a desktop entry and metainfo file that their validators accept.
set(errors "")
macro(fail what)
  string(APPEND errors "  ${what}\n")
endmacro()

set(expected
  bin/laneguard
  share/laneguard/pic/Titlelogo.png share/laneguard/pic/serihu.png share/laneguard/pic/chara/yusha000.png
  share/laneguard/sound/netoge4.ogg "share/laneguard/music/netoge5 true end.ogg"
  share/laneguard/text/Opening.csv share/laneguard/text/Ending.csv
  share/laneguard/lang/en/text/Opening.csv share/laneguard/lang/en/pic/serihu.png share/laneguard/lang/en/faces.txt
  share/applications/${ID}.desktop share/metainfo/${ID}.metainfo.xml
  share/man/man6/laneguard.6)
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    fail("missing ${f}")
  endif()
endforeach()

file(GLOB bin RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
if(NOT bin STREQUAL "laneguard")
  fail("bin/ should hold laneguard alone, holds: ${bin}")
endif()
file(GLOB_RECURSE leftovers "${PREFIX}/share/laneguard/*.part")
if(leftovers)
  fail("unfinished files installed: ${leftovers}")
endif()

# Icons: PNG with an IHDR giving the folder's size.
file(GLOB icons "${PREFIX}/share/icons/hicolor/*/apps/${ID}.png")
if(NOT icons)
  fail("no icon under share/icons/hicolor")
endif()
foreach(icon IN LISTS icons)
  string(REGEX MATCH "/([0-9]+)x([0-9]+)/apps/" dir "${icon}")
  file(READ "${icon}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 magic)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL CMAKE_MATCH_1 OR NOT h EQUAL CMAKE_MATCH_2)
    fail("${icon} is not a ${CMAKE_MATCH_1}x${CMAKE_MATCH_2} PNG (${w}x${h})")
  endif()
endforeach()

# The launcher runs the installed binary (quoted when its path holds a space).
file(STRINGS "${PREFIX}/share/applications/${ID}.desktop" exec REGEX "^Exec=")
set(want "${PREFIX}/bin/laneguard")
if(want MATCHES " ")
  set(want "\"${want}\"")
endif()
if(NOT exec STREQUAL "Exec=${want}")
  fail("the desktop entry should run ${want}: ${exec}")
endif()

foreach(check
    "${DESKTOP_FILE_VALIDATE};${PREFIX}/share/applications/${ID}.desktop"
    "${APPSTREAMCLI};validate;--no-net;${PREFIX}/share/metainfo/${ID}.metainfo.xml")
  list(GET check 0 tool)
  if(NOT tool)
    fail("a validator is not installed (desktop-file-utils, appstream): ${check}")
    continue()
  endif()
  execute_process(COMMAND ${check} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "(error|warning)")
    fail("${check}: ${out}")
  endif()
endforeach()

if(errors)
  message(FATAL_ERROR "the installed tree is not right:\n${errors}")
endif()
message(STATUS "installed tree in ${PREFIX} is complete and valid")
