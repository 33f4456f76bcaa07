// The timeline table: the frame parameters of the eight scenes, in show
// order, with their windows (named in timeline.h). Expressions read the frame
// clock td and the sync values of this frame.
#include <cmath>

#include "clocks.h"
#include "scene_frame.h"
#include "scene_content.h"
#include "timeline.h"

// Credits: a slightly skewed trail of its own, before the jitter.
static const float credits_corners[4][2] = {{2, 2}, {1, 764}, {1021, 765}, {1020, 4}};

// Entries are positional and must follow the field order of scene_frame_params. Each end is the
// next scene's start, so scene_at finds no gap or overlap. The lambdas capture nothing, which lets
// them convert to plain function pointers; what varies comes from td or the globals. The
// multipliers are not limited to 1: the Credits' one is 5.4 at td = 150 with a show end of 168,
// and drops to 0.6 two seconds before the end. The Finale caps its own at 1, so its fade starts
// five seconds before the end and stands at 0.4 with two seconds left.
const scene_frame_params scene_table[SCENE_COUNT] = {
    {"Intro", INTRO_START, FIRST_TREE_START,
     nullptr, nullptr, intro_content,
     [] { return rgba{0.07f, 0.07f, 0.07f, 1}; }, false, 0.4f, {0.4f, 0.4f, 0.4f, 0.91f},
     [](double td) { return 2 * cos(td * 2.5); }, 2, nullptr,
     9, [](double) { return 1 + 0.2 * stringsEnv; }, true, {0, 0, 0, 0.1f}},

    {"First tree", FIRST_TREE_START, TITLE_START,
     nullptr, nullptr, first_tree_content,
     [] { return rgba{static_cast<float>(0.3 + 0.2 * basariEnv), static_cast<float>(0.2 + 0.8 * snareEnv), 0.8f, 1}; },
     true, 0.4f, {1, 1, 1, 0.95f},
     [](double td) { return 4 * sin(td * 0.5); }, 4, nullptr,
     8, [](double td) { return 0.9 - 0.3 * fade_term_fB(td); }, true, {0, 0, 0, 1}},

    {"Title", TITLE_START, SECOND_TREE_START,
     nullptr, nullptr, title_content,
     [] { return rgba{0.07f, 0.07f, 0.07f, 1}; }, false, 0.4f, {0.2f, 0.5f, 0.4f, 0.01f},
     [](double td) { return 4 * sin(td * 1.5); }, 4, nullptr,
     9, [](double) { return 1.0; }, true, {0.1f, 0.02f, 0.01f, 0.1f}},

    {"Second tree", SECOND_TREE_START, THIRD_TREE_START,
     nullptr, nullptr, second_tree_content,
     [] { return rgba{1, 1, 1, 1}; }, false, 0.4f, {0.9f, 0.9f, 0.9f, 0.9f},
     [](double td) { return 4 * sin(td * 1.5); }, 4, nullptr,
     8, [](double td) { return 0.9 + 4.3 * fade_term_fB(td); }, false, {1, 1, 1, 1}},

    {"Third tree", THIRD_TREE_START, FOURTH_TREE_START,
     third_tree_growth, nullptr, third_tree_content,
     [] { return rgba{0, 0, 0, 1}; }, false, 0.4f, {0.2f, 0.4f, 0.3f, 0.5f},
     [](double td) { return 4 * sin(td * 1.5); }, 4, nullptr,
     9, [](double td) { return 0.9 + 4.3 * (td + 3 - TITLE_START); }, false, {1, 1, 1, 1}},

    {"Fourth tree", FOURTH_TREE_START, CREDITS_START,
     fourth_tree_growth, fourth_tree_extra_quads, fourth_tree_content,
     [] { return rgba{0, 0, 1, 1}; }, false, 0.4f, {0.8f, 0.7f, 0.6f, 0.899f},
     [](double td) { return 4 * sin(td * 0.5); }, 1, nullptr,
     9, [](double) { return 0.9; }, false, {1, 1, 1, 1}},

    {"Credits", CREDITS_START, FINALE_START,
     nullptr, nullptr, credits_content,
     [] { return rgba{0.002f, 0.01f, 0.01f, 1}; }, false, 0.7f, {0.9f, 0.1f, 0.1f, 0.999f},
     [](double td) { return 4 * sin(td * 1.5); }, 0, credits_corners,
     9, [](double td) { return 0.6 - 0.3 * (2 - (SHOW_END_TIME - td)); }, true, {0.1f, 0.01f, 0, 0.1f}},

    {"Finale", FINALE_START, SHOW_END_TIME,
     finale_growth, nullptr, finale_content,
     [] { return rgba{0, 0, 0, 1}; }, false, 0.4f, {0.8f, 0.9f, 0.5f, 0.89f},
     [](double td) { return 4 * sin(td * 1.5); }, 4, nullptr,
     5, [](double td) { double m = 0.2 * (SHOW_END_TIME - td); return m > 1 ? 1.0 : m; }, false, {1, 1, 1, 1}},
};
