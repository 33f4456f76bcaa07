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

// Each row names its fields, in the order scene_frame.h declares them.
const scene_frame_params scene_table[SCENE_COUNT] = {
    {.name = "Intro", .start = INTRO_START, .end = FIRST_TREE_START,
     .growth = nullptr, .extra_quads = nullptr, .content = intro_content,
     .scene_clear = [] { return rgba{0.07f, 0.07f, 0.07f, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.4f, 0.4f, 0.4f, 0.91f},
     .trail_jitter = [](double td) { return 2 * cos(td * 2.5); }, .trail_inset = 2, .trail_corners = nullptr,
     .shader_mode = 9, .post_mult = [](double) { return 1 + 0.2 * stringsEnv; },
     .post_blend = true, .post_clear = {0, 0, 0, 0.1f}},

    {.name = "First tree", .start = FIRST_TREE_START, .end = TITLE_START,
     .growth = nullptr, .extra_quads = nullptr, .content = first_tree_content,
     .scene_clear = [] { return rgba{static_cast<float>(0.3 + 0.2 * basariEnv), static_cast<float>(0.2 + 0.8 * snareEnv), 0.8f, 1}; },
     .scene_blend = true, .trail_tilt = 0.4f, .trail_tint = {1, 1, 1, 0.95f},
     .trail_jitter = [](double td) { return 4 * sin(td * 0.5); }, .trail_inset = 4, .trail_corners = nullptr,
     .shader_mode = 8, .post_mult = [](double td) { return 0.9 - 0.3 * fade_term_fB(td); },
     .post_blend = true, .post_clear = {0, 0, 0, 1}},

    {.name = "Title", .start = TITLE_START, .end = SECOND_TREE_START,
     .growth = nullptr, .extra_quads = nullptr, .content = title_content,
     .scene_clear = [] { return rgba{0.07f, 0.07f, 0.07f, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.2f, 0.5f, 0.4f, 0.01f},
     .trail_jitter = [](double td) { return 4 * sin(td * 1.5); }, .trail_inset = 4, .trail_corners = nullptr,
     .shader_mode = 9, .post_mult = [](double) { return 1.0; },
     .post_blend = true, .post_clear = {0.1f, 0.02f, 0.01f, 0.1f}},

    {.name = "Second tree", .start = SECOND_TREE_START, .end = THIRD_TREE_START,
     .growth = nullptr, .extra_quads = nullptr, .content = second_tree_content,
     .scene_clear = [] { return rgba{1, 1, 1, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.9f, 0.9f, 0.9f, 0.9f},
     .trail_jitter = [](double td) { return 4 * sin(td * 1.5); }, .trail_inset = 4, .trail_corners = nullptr,
     .shader_mode = 8, .post_mult = [](double td) { return 0.9 + 4.3 * fade_term_fB(td); },
     .post_blend = false, .post_clear = {1, 1, 1, 1}},

    {.name = "Third tree", .start = THIRD_TREE_START, .end = FOURTH_TREE_START,
     .growth = third_tree_growth, .extra_quads = nullptr, .content = third_tree_content,
     .scene_clear = [] { return rgba{0, 0, 0, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.2f, 0.4f, 0.3f, 0.5f},
     .trail_jitter = [](double td) { return 4 * sin(td * 1.5); }, .trail_inset = 4, .trail_corners = nullptr,
     .shader_mode = 9, .post_mult = [](double td) { return 0.9 + 4.3 * (td + 3 - TITLE_START); },
     .post_blend = false, .post_clear = {1, 1, 1, 1}},

    {.name = "Fourth tree", .start = FOURTH_TREE_START, .end = CREDITS_START,
     .growth = fourth_tree_growth, .extra_quads = fourth_tree_extra_quads, .content = fourth_tree_content,
     .scene_clear = [] { return rgba{0, 0, 1, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.8f, 0.7f, 0.6f, 0.899f},
     .trail_jitter = [](double td) { return 4 * sin(td * 0.5); }, .trail_inset = 1, .trail_corners = nullptr,
     .shader_mode = 9, .post_mult = [](double) { return 0.9; },
     .post_blend = false, .post_clear = {1, 1, 1, 1}},

    {.name = "Credits", .start = CREDITS_START, .end = FINALE_START,
     .growth = nullptr, .extra_quads = nullptr, .content = credits_content,
     .scene_clear = [] { return rgba{0.002f, 0.01f, 0.01f, 1}; },
     .scene_blend = false, .trail_tilt = 0.7f, .trail_tint = {0.9f, 0.1f, 0.1f, 0.999f},
     .trail_jitter = [](double td) { return 4 * sin(td * 1.5); }, .trail_inset = 0, .trail_corners = credits_corners,
     .shader_mode = 9, .post_mult = [](double td) { return 0.6 - 0.3 * (2 - (SHOW_END_TIME - td)); },
     .post_blend = true, .post_clear = {0.1f, 0.01f, 0, 0.1f}},

    {.name = "Finale", .start = FINALE_START, .end = SHOW_END_TIME,
     .growth = finale_growth, .extra_quads = nullptr, .content = finale_content,
     .scene_clear = [] { return rgba{0, 0, 0, 1}; },
     .scene_blend = false, .trail_tilt = 0.4f, .trail_tint = {0.8f, 0.9f, 0.5f, 0.89f},
     .trail_jitter = [](double td) { return 4 * sin(td * 1.5); }, .trail_inset = 4, .trail_corners = nullptr,
     .shader_mode = 5, .post_mult = [](double td) { double m = 0.2 * (SHOW_END_TIME - td); return m > 1 ? 1.0 : m; },
     .post_blend = false, .post_clear = {1, 1, 1, 1}},
};
