#include "scene_content.h"

void second_tree_content() {}
