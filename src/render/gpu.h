// Small helpers over the GL API shared by the renderer's parts.
#pragma once

#include <string>

#include "render/gl.h"

namespace render {

// Compiles and links a GLSL ES 3.00 program from vertex and fragment source. 0 with `error`
// set ("<name>: <the driver's log>") when either stage or the link fails.
GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error);

// The uniform's location, looked up once at init (-1 when the program has none by that
// name, which GL ignores on upload).
inline GLint Uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

}  // namespace render
