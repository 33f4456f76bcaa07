#include "scene_content.h"

void intro_content() {}
