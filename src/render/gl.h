// The one place the OpenGL ES 3.0 API comes in. Only the ES 3.0 subset is used anywhere
// in the renderer (GLSL "#version 300 es"), so the same code runs on a desktop ES context
// and on WebGL2 in the browser.
#pragma once

#include <GLES3/gl3.h>
