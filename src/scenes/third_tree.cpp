#include "scene_content.h"

void third_tree_growth(float) {}
void third_tree_content() {}
