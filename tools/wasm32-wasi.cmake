# Cross-compiles the engine to a wasm32-wasi reactor module with Debian's clang, lld and wasi-libc.
# CMake has no platform file for WASI; a generic system with our own switch does.
set(CMAKE_SYSTEM_NAME Generic)
set(DM_WASM ON)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
