/*
 * Builds GL programs in two halves, so that the slow driver work can overlap with other work.
 * Start creates both stages and the program and asks for nothing back; Finish makes the first
 * status query, which is where the wait falls, and moves the state to Linked or Failed. Completed
 * peeks in between and depends on a file-wide flag that DetectParallelCompile sets. CompileProgram
 * runs both halves at once on a local object and hands the bare id to its caller.
 */
#include "render/gpu.h"

#include <cstring>
#include <vector>

namespace render {

namespace {

// KHR_parallel_shader_compile's query (not in the ES 3.0 headers).
constexpr GLenum kCompletionStatus = 0x91B1;

// Shared by every ShaderProgram and overwritten by each DetectParallelCompile, so it describes the
// context that was current at the last call.
bool parallel = false;

// GL counts the terminating null in the log length, so a length of 1 is an empty log.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 1) return "(no log)";
  std::vector<char> text(static_cast<size_t>(length));
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  return std::string(text.data());
}

GLuint StartStage(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

bool Compiled(GLuint shader) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok == GL_TRUE;
}

}  // namespace

void ShaderProgram::DetectParallelCompile() {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  parallel = false;
  constexpr std::string_view kName = "GL_KHR_parallel_shader_compile";
  // The name counts only as a whole word in the space-separated list: a longer name that merely
  // begins or ends with it fails the test on its neighbouring characters, and the search goes on
  // behind it.
  for (const char* at = list; at && (at = std::strstr(at, kName.data())); at += kName.size()) {
    const char end = at[kName.size()];
    if ((at == list || at[-1] == ' ') && (end == ' ' || end == '\0')) parallel = true;
  }
}

bool ShaderProgram::parallelCompile() {
  return parallel;
}

void ShaderProgram::Start(std::string_view name, const char* vertexSource,
                          const char* fragmentSource) {
  Release();
  name_ = name;
  error_.clear();
  vertex_ = StartStage(GL_VERTEX_SHADER, vertexSource);
  fragment_ = StartStage(GL_FRAGMENT_SHADER, fragmentSource);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex_);
  glAttachShader(program_, fragment_);
  // Linking needs no wait on the compiles: a stage that failed makes the link fail, and
  // Finish then asks the stages which one it was.
  glLinkProgram(program_);
  state_ = State::Started;
}

bool ShaderProgram::Completed() const {
  if (state_ != State::Started || !parallel) return false;
  GLint done = GL_FALSE;
  glGetProgramiv(program_, kCompletionStatus, &done);
  return done == GL_TRUE;
}

bool ShaderProgram::Finish() {
  if (state_ != State::Started) return state_ == State::Linked;
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) {
    // The stages are still attached, so GL only marks them here and frees them when the program is
    // deleted.
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    state_ = State::Linked;
    return true;
  }
  // The stages are asked before the link, since a broken stage fails the link too and its own log
  // says more.
  if (!Compiled(vertex_)) {
    error_ = name_ + ": vertex shader: " + InfoLog(vertex_, false);
  } else if (!Compiled(fragment_)) {
    error_ = name_ + ": fragment shader: " + InfoLog(fragment_, false);
  } else {
    error_ = name_ + ": link: " + InfoLog(program_, true);
  }
  // Comes after the logs are read, because it deletes the objects that hold them, and before
  // Failed is set, because it leaves the state Empty.
  Release();
  state_ = State::Failed;
  return false;
}

void ShaderProgram::Forget() {
  vertex_ = fragment_ = program_ = 0;
  state_ = State::Empty;
}

void ShaderProgram::Release() {
  if (vertex_) glDeleteShader(vertex_);
  if (fragment_) glDeleteShader(fragment_);
  if (program_) glDeleteProgram(program_);
  Forget();
}

GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error) {
  ShaderProgram program;
  program.Start(name, vertexSource, fragmentSource);
  if (!program.Finish()) {
    error = program.error();
    return 0;
  }
  const GLuint id = program.id();
  // The id has to be read first: after Forget the state is Empty and id() gives 0.
  program.Forget();  // the caller owns it now
  return id;
}

}  // namespace render
