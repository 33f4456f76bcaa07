# The browser build: the same libraries as the desktop build, compiled to
# WebAssembly, with the browser's main-loop driver and the GL shim of
# src/web in place of the desktop entry point. Configured on its own:
#   emcmake cmake -S . -B build-web && cmake --build build-web
# The song is rendered on worker threads, so everything is compiled for
# shared memory, which a page has only when it is cross-origin isolated.
# For pages that are not, the same sources are built a second time without
# threads (VELQUANTA_WEB_THREADS=OFF, velquanta-st.js and the song's worker
# velquanta-song.js), written into the threaded build's folder beside it:
#   emcmake cmake -S . -B build-web-st -DVELQUANTA_WEB_THREADS=OFF \
#     -DVELQUANTA_WEB_OUTPUT=$PWD/build-web/site
# That folder (VELQUANTA_WEB_OUTPUT, build-web/site by default) holds only
# what the page loads, with index.html: the folder to put on a web server.
option(VELQUANTA_WEB_THREADS "Render the song on worker threads (shared memory)" ON)
set(VELQUANTA_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page and its program are written")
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
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cmake)

foreach(subsystem IN LISTS VELQUANTA_SUBSYSTEMS)
  add_subdirectory(${subsystem})
endforeach()
add_subdirectory(src/web)
