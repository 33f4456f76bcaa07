// The scene-specific steps each scene's file defines, named in the table.
#pragma once

void intro_content();
void first_tree_content();
void title_content();
void second_tree_content();
void third_tree_growth(float T);
void third_tree_content();
void fourth_tree_growth(float T);
void fourth_tree_extra_quads();
void fourth_tree_content();
void credits_content();
void finale_growth(float T);
void finale_content();
