# The browser build: the same libraries as the desktop build, compiled to
# WebAssembly, with the browser's main-loop driver and the GL shim of
# src/web in place of the desktop entry point. Configured on its own:
#   emcmake cmake -S . -B build-web && cmake --build build-web
# VELQUANTA_WEB_THREADS picks the build that renders the song on worker
# threads (the page must be cross-origin isolated) or the one that renders it
# on the page's own thread, in slices between frames.
option(VELQUANTA_WEB_THREADS "Render the song on worker threads (needs a cross-origin isolated page)" ON)

if(VELQUANTA_WEB_THREADS)
  add_compile_options(-pthread)
endif()

# What the desktop build gets from pkg-config and CMake's modules comes with
# the toolchain here: SDL 1.2, the GL emulation, GLEW's header, threads.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(GLEW::GLEW INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

add_subdirectory(src/synth)
add_subdirectory(src/lsystem)
add_subdirectory(src/art)
add_subdirectory(src/gfx)
add_subdirectory(src/runtime)
add_subdirectory(src/scenes)
add_subdirectory(src/web)
