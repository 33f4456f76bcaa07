// What the shared runtime asks of the browser build, in that build only.
#pragma once

// False while the page's audio is paused (before the show starts and after
// the pause near the song's end), when the audio callback must hand on
// silence and keep the playback position where it is: the browser's SDL
// goes on calling it.
bool web_audio_playing();
