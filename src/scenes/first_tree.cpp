#include "scene_content.h"

void first_tree_content() {}
