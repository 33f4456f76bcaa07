// The show's timeline: where each scene's window starts on the music time.
// A window ends where the next one starts; the Finale ends with the show, at
// SHOW_END_TIME. The scenes' own times in the frame clock are reckoned from
// these, as the two clocks are meant to agree; they are named here too.
#pragma once

#include "clocks.h"

// Window starts, music time. 150 is single precision, like the show's end.
constexpr double INTRO_START = 0;
constexpr double FIRST_TREE_START = 18.0005145;
constexpr double TITLE_START = 54.165744;
constexpr double SECOND_TREE_START = 71.796604;
constexpr double THIRD_TREE_START = 99.2;
constexpr double FOURTH_TREE_START = 108.666801;
constexpr double CREDITS_START = 126.960416;
constexpr float FINALE_START = 150.0f;

// Frame-clock times inside the scenes.
// The Intro fades to black over the three seconds before the First tree.
constexpr double INTRO_FADE_START = FIRST_TREE_START - 3;
// The First tree fades out over the three seconds before the Title; the
// Second and Third tree multipliers carry the same term.
constexpr double FIRST_TREE_FADE_START = TITLE_START - 3;
// The title card zooms away over the three seconds before the Second tree.
constexpr double TITLE_ZOOM_START = SECOND_TREE_START - 3;
// The Second tree's figure appears two seconds into its window.
constexpr double SECOND_TREE_FIGURE_START = SECOND_TREE_START + 2;
// The credit cards: one five-second slot each, from a second into the window.
constexpr double CREDITS_FIRST_CARD = CREDITS_START + 1;
constexpr double CREDITS_CARD_SECONDS = 5;
