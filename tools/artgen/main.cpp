// velquanta-artgen OUTDIR [PREVIEWDIR]: draws the seven pictures, cuts them
// into their triangle lists and writes OUTDIR/art_*.cpp with OUTDIR/art_sizes.h
// (and PNG previews).
#include <cstdio>
#include <string>

#include "artgen.h"

namespace {

// Pairs an asset's output settings with the function that draws it. The function returns the
// layers and sets w and h to its canvas size.
struct Job {
  Asset asset;
  std::vector<Layer> (*picture)(int& w, int& h);
};

// Asset is filled by position, so the order of its fields matters here: after the range come
// spatial, trailing_zeros, zero_triangle, margin_left and margin_right. The title's "false, 4"
// thus means flat with four trailing zeros. Reordering the fields in Asset would silently change
// these entries.
const Job jobs[] = {
    {{"art_intro", "ART_INTRO_TRIANGLES",
      "The intro emblem: a figure with raised arms inside a scaly band, a face at the lower right, a letter.",
      1728, -0.1036, 0.0959, -0.1092, 0.0972},
     picture_intro},
    {{"art_title", "ART_TITLE_TRIANGLES",
      "The title card: the production's name in pixel letters above and below a half-filled pill.", 470, -0.0817,
      0.0908, -0.0764, 0.0730, false, 4},
     picture_title},
    {{"art_credits", "ART_CREDITS_TRIANGLES",
      "The credits card: a half-length figure with crossed arms above a two-line hand-lettered caption.", 1032,
      -0.2191, 0.2290, -0.1102, 0.1472},
     picture_credits},
    {{"art_portrait1", "ART_PORTRAIT1_TRIANGLES",
      "First portrait: a smiling face with long hair, hand lettering over its left side.", 1124, -0.0310, 0.1728,
      -0.0986, 0.0970, false, 0, false, 0.07, 0.01},
     picture_portrait1},
    {{"art_portrait2", "ART_PORTRAIT2_TRIANGLES",
      "Second portrait: a face with glasses and a hat, hand lettering at the right.", 671, -0.0775, 0.0594, -0.0817,
      0.0997, false, 0, false, 0.01, 0.07},
     picture_portrait2},
    {{"art_portrait3", "ART_PORTRAIT3_TRIANGLES",
      "Third portrait: a profile with cap and sunglasses, hand lettering down the right side.", 1215, -0.5078,
      0.2681, -0.4334, 0.4453, true, 1},
     picture_portrait3},
    {{"art_logo", "ART_LOGO_TRIANGLES",
      "The makers' logo: their name in pixel letters above a half-filled pill, the year below.", 411, -0.1051,
      0.1288, -0.0871, 0.0928, false, 0, true},
     picture_logo},
};

}  // namespace

// Exit codes: 2 for wrong usage, 1 when an output is refused or cannot be written, 0 on success.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    fprintf(stderr, "usage: velquanta-artgen OUTDIR [PREVIEWDIR [ASSET]]\n");
    return 2;
  }
  // An empty preview name switches the PNGs off in write_asset.
  const std::string out = argv[1], preview = argc > 2 ? argv[2] : "";
  // The third argument is compared with the asset's symbol, such as art_logo. A name that matches
  // none draws no picture.
  const std::string only = argc > 3 ? argv[3] : "";
  for (const Job& j : jobs) {
    if (!only.empty() && only != j.asset.symbol) continue;
    // The canvas size is not passed on, because write_asset fits the triangles by their own
    // bounds.
    int w = 0, h = 0;
    fprintf(stderr, "artgen: %s\n", j.asset.symbol);
    const std::vector<Layer> layers = j.picture(w, h);
    const std::vector<Tri> tris = mesh_layers(layers, j.asset.target);
    // The first failure stops the run, before the sizes header is written.
    if (!write_asset(j.asset, tris, out, preview)) return 1;
  }
  // The header depends only on the job table, so it lists every asset even when a single picture
  // was asked for.
  std::vector<Asset> assets;
  for (const Job& j : jobs) assets.push_back(j.asset);
  return write_sizes(assets, out) ? 0 : 1;
}
