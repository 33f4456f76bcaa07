// Title scene: the title card builds up, breathing slightly, and in its last
// three seconds zooms up and slides away.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "art.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"

double title_zoom(double td) { return td > TITLE_ZOOM_START ? (td + 3) - SECOND_TREE_START : 0.0; }

void title_content() {
  const double td = timedelta;
  glLoadIdentity();
  const double z = title_zoom(td);
  glScalef(static_cast<float>(0.1 * cos(td) + (14 * z + 8.9)), static_cast<float>(0.2 * cos(td) + (6 * z + 9)), 0);
  glRotatef(180, 1, 0, 0);
  glTranslatef(static_cast<float>(0.01 * sin(td * 0.5)), static_cast<float>(0 - 0.2 * z), 0);
  glColor4f(0.9f, 0.91f, 0.9f, 1);
  render_vectors(art_title, ART_TITLE_DRAWN, static_cast<int32_t>(((td - TITLE_START) - 3) * 35), timedelta);
}
