#include "scene_content.h"

void credits_content() {}
