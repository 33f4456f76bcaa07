// The deform program's fragment shader: warps the texture coordinate by the
// mode in "shader" and scales the sampled colour, alpha included, by "mult".
// Modes 1 to 6 work in polar coordinates (r, phi) of n; 7 and 8 on n itself.
//
// The angle is the shader's own two-argument arc tangent, not the built-in
// atan: drivers lower that to polynomials of their own that change between
// releases (Mesa 22 sums powers, Mesa 25 runs Horner's scheme with fused
// multiply-adds, and the last bits differ), and the dent mode samples the
// picture across sharp edges, where a last-bit change of the angle moves a
// pixel by a level. Written out here as Mesa 22 evaluates it, in plain
// products and sums, it gives the same angles, and so the same frames, on
// both.
#include "gfx.h"

const char* shaderSource =
    "uniform sampler2D sampler;\n"
    "uniform float shader;\n"
    "uniform float mult;\n"
    "\n"
    // atan of q, from its reduction to [0, 1] (1 / |q| above 1) and an odd
    // polynomial of degree 11 there.
    "float atan_of(float q)\n"
    "{\n"
    "    float a = abs(q);\n"
    "    float x = min(a, 1.0) / max(a, 1.0);\n"
    "    float x2 = x * x;\n"
    "    float x3 = x2 * x;\n"
    "    float x5 = x3 * x2;\n"
    "    float x7 = x5 * x2;\n"
    "    float x9 = x7 * x2;\n"
    "    float x11 = x9 * x2;\n"
    "    float t = x * 0.9999793128310355 + x3 * -0.3326756418091246 + x5 * 0.1938924977115610\n"
    "            + x7 * -0.1173503194786851 + x9 * 0.0536813784310406 + x11 * -0.0121323213173444;\n"
    "    if (1.0 < a) t = (t * -2.0 + 1.5707963267948966) + t;\n"
    "    return t * sign(q);\n"
    "}\n"
    "\n"
    // The angle of (x, y) in (-pi, pi]: the left half-plane is turned a
    // quarter clockwise first, so no quotient divides by zero there.
    "float angle(float y, float x)\n"
    "{\n"
    "    bool flip = 0.0 >= x;\n"
    "    float s = flip ? abs(x) : y;\n"
    "    float t = flip ? y : abs(x);\n"
    "    float rcp = 1.0 / t;\n"
    "    float q = abs(x) == abs(y) ? 1.0 : abs(s * rcp);\n"
    "    float arc = atan_of(q);\n"
    "    if (flip) arc = arc + 1.5707963267948966;\n"
    "    return min(y, rcp) < 0.0 ? -arc : arc;\n"
    "}\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec2 texCoord = gl_TexCoord[0].st;\n"
    "    vec2 n = 2.0 * texCoord - 1.0;\n"
    "    float r = length(n);\n"
    "    float phi = angle(n.y, n.x);\n"
    "\n"
    "    if (shader == 1.0) r = pow(r, 1.0 / 1.8) * 0.8;\n"                          // squeeze
    "    if (shader == 2.0) phi = phi + (1.0 - smoothstep(-0.8, 0.8, r)) * 4.0;\n"   // twirl
    "    if (shader == 3.0) { if (r > 0.5) r = 0.5; }\n"                             // light tunnel
    "    if (shader == 4.0) r = r * smoothstep(-0.1, 0.5, r);\n"                     // bulge
    "    if (shader == 5.0) r = 2.0 * r - r * smoothstep(0.0, 4.7 * mult, r);\n"     // dent
    "    if (shader == 6.0) r = r * r / sqrt(2.0);\n"                                // fish eye
    "    if (shader == 7.0) {\n"                                                     // stretch
    "        vec2 s = sign(n);\n"
    "        vec2 a = abs(n);\n"
    "        a = 0.5 * a + 0.5 * smoothstep(0.25, 0.5, a) * a;\n"
    "        n = s * a;\n"
    "    }\n"
    "    if (shader == 8.0) {\n"                                                     // mirror
    "        n.x = n.x * sign(n.x);\n"
    "        n.y = n.y * sign(n.y);\n"
    "    }\n"
    "\n"
    "    if (shader < 7.0) n = vec2(r * cos(phi), r * sin(phi));\n"
    "    texCoord = n / 2.0 + 0.5;\n"
    "    if (shader < 10.0) gl_FragColor = texture2D(sampler, texCoord) * mult;\n"
    "}\n";
