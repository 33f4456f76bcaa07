// The deform program's fragment shader: warps the texture coordinate by the
// mode in "shader" and scales the sampled colour, alpha included, by "mult".
// Modes 1 to 6 work in polar coordinates (r, phi) of n; 7 and 8 on n itself.
#include "gfx.h"

const char* shaderSource =
    "uniform sampler2D sampler;\n"
    "uniform float shader;\n"
    "uniform float mult;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec2 texCoord = gl_TexCoord[0].st;\n"
    "    vec2 n = 2.0 * texCoord - 1.0;\n"
    "    float r = length(n);\n"
    "    float phi = atan(n.y, n.x);\n"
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
