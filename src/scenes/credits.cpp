// Credits scene: four cards, one per five-second slot of the frame clock,
// each built up in green, under a rotating black wire net.
#include <GL/glu.h>

#include <cmath>
#include <cstdint>

#include "art.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"

namespace {

void card1_matrix() {
  glScalef(3.6f, 3.6f, 1);
  glRotatef(180, 1, 0, 0);
}
void card2_matrix() {
  glTranslatef(-0.8f, 0, 0);
  glScalef(6.4f, 8.4f, 1);
  glRotatef(180, 1, 0, 0);
}
void card3_matrix() {
  glTranslatef(0.58f, 0, 0);
  glScalef(7.6f, 7.6f, 1);
  glRotatef(180, 1, 0, 0);
}
void card4_matrix() {
  glScalef(1.4f, 1.7f, 1);
  glRotatef(180, 1, 0, 0);
}

struct card_slot {
  double start, end;  // open interval of the frame clock
  void (*matrix)();
  const float* art;
  void (*renderer)(const float*, int, int, float);
  int size;
};

const card_slot card_slots[4] = {
    {CREDITS_FIRST_CARD, CREDITS_FIRST_CARD + CREDITS_CARD_SECONDS, card1_matrix, art_credits, render_vectors3,
     ART_CREDITS_DRAWN},
    {CREDITS_FIRST_CARD + CREDITS_CARD_SECONDS, CREDITS_FIRST_CARD + 2 * CREDITS_CARD_SECONDS, card2_matrix,
     art_portrait1, render_vectors3, ART_PORTRAIT1_DRAWN},
    {CREDITS_FIRST_CARD + 2 * CREDITS_CARD_SECONDS, CREDITS_FIRST_CARD + 3 * CREDITS_CARD_SECONDS, card3_matrix,
     art_portrait2, render_vectors3, ART_PORTRAIT2_DRAWN},
    {CREDITS_FIRST_CARD + 3 * CREDITS_CARD_SECONDS, CREDITS_FIRST_CARD + 4 * CREDITS_CARD_SECONDS, card4_matrix,
     art_portrait3, render_vectors4, ART_PORTRAIT3_DRAWN},
};

// Tested one after the other on the same matrix; at most one applies.
void draw_card(double td) {
  const float c = static_cast<float>(0.4 * sin(td) + (melodiaEnv + 0.6));
  for (const card_slot& slot : card_slots) {
    if (!(td > slot.start && td < slot.end)) continue;
    slot.matrix();
    glColor4f(static_cast<float>(0.1 * c), static_cast<float>(0.7 * c), static_cast<float>(0.2 * c), 1);
    slot.renderer(slot.art, slot.size, static_cast<int32_t>((td - slot.start) * 300), timedelta);
  }
}

// The sphere of radius 1.19 centred at z = 1.6 reaches into the view only
// with its cap before the far plane: a net over nearly the whole pass,
// behind the card. The first sphere has radius 0; its turn still counts.
void wire_spheres(double td) {
  static GLUquadric* quadric = gluNewQuadric();
  glLoadIdentity();
  glTranslatef(0, 0, 1.6f);
  for (int k = 0; k < 2; ++k) {
    glColor3f(0, 0, 0);
    glRotatef(credits_sphere_turn(td), 1, 1, 0.5f);
    gluQuadricDrawStyle(quadric, GLU_LINE);
    gluSphere(quadric, credits_sphere_radius(k), 32, 32);
  }
}

}  // namespace

float credits_sphere_turn(double td) { return static_cast<float>(180 * sin(td * 0.1)); }
double credits_sphere_radius(int k) { return k * 1.19; }

void credits_content() {
  const double td = timedelta;
  glLoadIdentity();
  draw_card(td);
  wire_spheres(td);
  glLoadIdentity();
}
