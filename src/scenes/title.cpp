#include "scene_content.h"

void title_content() {}
