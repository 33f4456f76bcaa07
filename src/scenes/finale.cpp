#include "scene_content.h"

void finale_growth(float) {}
void finale_content() {}
