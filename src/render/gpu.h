// Small helpers over the GL API shared by the renderer's parts.
#pragma once

#include <string>
#include <string_view>

#include "render/gl.h"

namespace render {

// A GLSL ES 3.00 program built without waiting on the driver. Start issues the compile of
// both stages and the link and returns at once; the outcome is read by Finish, which waits
// only if the driver is still at work. Where the context has KHR_parallel_shader_compile
// the driver compiles on threads of its own and Completed says when Finish would not wait;
// elsewhere Completed is never true, and a program is finished where it is first needed.
// Either way every program of a renderer is started before any is waited for, so a driver
// that works in order still gets them all at once, and the caller can do other work (load
// a scene) in the meantime.
class ShaderProgram {
 public:
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Whether the current context compiles in parallel (KHR_parallel_shader_compile), read
  // from its extension list; call once per context, before Start.
  static void DetectParallelCompile();
  static bool parallelCompile();

  // Issues the work for a new program (a program already started is released first).
  // `name` names it in the error.
  void Start(std::string_view name, const char* vertexSource, const char* fragmentSource);
  // True when the driver says the link is done, so Finish returns without waiting. False
  // without the extension, and for a program not pending.
  bool Completed() const;
  // Reads the outcome, waiting for the driver if it is still compiling; later calls return
  // the same. True once linked; false when it failed (error() says why, with the driver's
  // log: "<name>: vertex shader: ...", "<name>: fragment shader: ...", "<name>: link: ...",
  // and every object is deleted) or was never started.
  bool Finish();

  bool pending() const { return state_ == State::Started; }
  bool linked() const { return state_ == State::Linked; }
  bool failed() const { return state_ == State::Failed; }
  // The linked program, 0 before Finish has succeeded.
  GLuint id() const { return state_ == State::Linked ? program_ : 0; }
  const std::string& error() const { return error_; }

  // The context is gone: forget the objects without deleting them.
  void Forget();
  // Deletes the objects (the context is still current).
  void Release();

 private:
  enum class State : uint8_t { Empty, Started, Linked, Failed };
  std::string name_;
  std::string error_;
  GLuint vertex_ = 0, fragment_ = 0, program_ = 0;
  State state_ = State::Empty;
};

// Compiles and links a program and waits for the outcome: Start and Finish in one. 0 with
// `error` set when either stage or the link fails.
GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error);

// The uniform's location, looked up once the program is linked (-1 when the program has
// none by that name, which GL ignores on upload).
inline GLint Uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

}  // namespace render
