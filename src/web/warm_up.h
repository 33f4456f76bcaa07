// One unseen frame of every scene before the show, so the browser compiles
// its drawing routines before the first frame that counts.
#pragma once

void warm_up_scenes();
