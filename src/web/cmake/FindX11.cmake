# The browser build has no X server: the desktop's X11 target is empty here
# (the code that uses it asks SDL for an X11 window first and finds none).
set(X11_FOUND TRUE)
if(NOT TARGET X11::X11)
  add_library(X11::X11 INTERFACE IMPORTED)
endif()
