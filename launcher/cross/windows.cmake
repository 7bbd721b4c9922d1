# The Windows build as far as it can go here: the Win32 layer and the portable
# core cross-compiled with mingw-w64 and checked under wine; start-up, the
# updater and the entry compiled for Windows as well.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(WINE wine)
find_program(XVFB Xvfb)
find_path(RAPIDJSON_INCLUDE rapidjson/document.h)
set(win_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(src ${CMAKE_CURRENT_SOURCE_DIR})

if(MINGW_CXX AND WINE AND XVFB AND RAPIDJSON_INCLUDE)
  # Only RapidJSON of the host's headers, never the host's C library.
  file(MAKE_DIRECTORY ${win_dir}/include)
  file(CREATE_LINK ${RAPIDJSON_INCLUDE}/rapidjson ${win_dir}/include/rapidjson SYMBOLIC)
  set(win_flags -std=c++20 -O2 -Wall -I${src} -isystem ${win_dir}/include)
  set(win_check_sources
    ${src}/core/version.cpp ${src}/core/store.cpp ${src}/core/routes.cpp ${src}/core/bootpage.cpp
    ${src}/core/app.cpp ${src}/core/server.cpp ${src}/core/slots.cpp
    ${src}/platform/win/user32.cpp ${src}/platform/win/fullscreen_win.cpp ${src}/platform/win/shell_win.cpp
    ${src}/platform/win/savefile_win.cpp ${src}/platform/win/socket_win.cpp
    ${src}/../tests/launcher/win/wine_check.cpp)
  file(GLOB win_headers ${src}/core/*.h ${src}/platform/*.h ${src}/platform/win/*.h ${src}/embed/*.h)
  add_custom_command(OUTPUT ${win_dir}/wine_check.exe
    COMMAND ${MINGW_CXX} ${win_flags} -I${src}/../tests/launcher ${win_check_sources}
            -static -lws2_32 -o ${win_dir}/wine_check.exe
    DEPENDS ${win_check_sources} ${win_headers}
    COMMENT "Cross-compiling the Windows checks"
    VERBATIM)

  # What still needs Windows-only libraries to link is compiled all the same.
  set(win_compile_sources ${src}/core/updater.cpp ${src}/core/startup.cpp ${src}/main.cpp)
  add_custom_command(OUTPUT ${win_dir}/compiled.stamp
    COMMAND ${MINGW_CXX} ${win_flags} -fsyntax-only ${win_compile_sources}
    COMMAND ${MINGW_CXX} ${win_flags} "-DDM_GAME_HTML=\"${GAME_HTML}\"" -c ${src}/embed/game.cpp
            -o ${win_dir}/game.obj
    COMMAND ${CMAKE_COMMAND} -E touch ${win_dir}/compiled.stamp
    DEPENDS ${win_compile_sources} ${win_headers} ${src}/embed/game.cpp ${GAME_HTML}
    COMMENT "Compiling start-up, the updater and the embedded document for Windows"
    VERBATIM)
  add_custom_target(launcher_windows ALL DEPENDS ${win_dir}/wine_check.exe ${win_dir}/compiled.stamp)

  add_test(NAME launcher.windows_under_wine
    COMMAND ${src}/cross/wine-test.sh ${win_dir}/wine_check.exe ${win_dir}/wineprefix)
  set_tests_properties(launcher.windows_under_wine PROPERTIES
    RESOURCE_LOCK launcher_ports TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
else()
  message(WARNING "mingw-w64, wine, Xvfb or RapidJSON missing: the Windows checks cannot run")
  add_test(NAME launcher.windows_under_wine
    COMMAND ${CMAKE_COMMAND} -E echo "mingw-w64, wine, Xvfb or RapidJSON missing (see launcher/packages.txt)")
  set_tests_properties(launcher.windows_under_wine PROPERTIES WILL_FAIL TRUE)
endif()
