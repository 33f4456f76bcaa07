# The browser build: the same libraries as the desktop build, compiled to
# WebAssembly, with the browser's main-loop driver and the GL shim of
# src/web in place of the desktop entry point. Configured on its own:
#   emcmake cmake -S . -B build-web && cmake --build build-web
# The song is rendered on worker threads, so everything is compiled for
# shared memory (the page must be cross-origin isolated).
add_compile_options(-pthread)

# What the desktop build gets from pkg-config and CMake's modules comes with
# the toolchain here: SDL 1.2, the GL emulation, GLEW's header, threads.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(GLEW::GLEW INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cmake)

foreach(subsystem IN LISTS VELQUANTA_SUBSYSTEMS)
  add_subdirectory(${subsystem})
endforeach()
add_subdirectory(src/web)
