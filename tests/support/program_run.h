#pragma once
// Runs the built program from the command line as a user does: in `dir`,
// with its own home and data folders there and no display, its output
// going to out.txt and err.txt in `dir`. Header-only: SORVEX_PROGRAM and
// SORVEX_PROBE are known to the test programs only.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sorvex::test {

inline std::string ShellQuote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The exit code, or -1 when the program did not end normally. `env` adds
// settings to its environment; `before` runs as shell commands first.
inline int RunProgram(const std::filesystem::path& dir, const std::string& args, const std::string& env = "",
                      const std::string& before = "") {
  std::filesystem::create_directories(dir / "xdg" / "Sorvex");
  const std::string cmd = before + "cd " + ShellQuote(dir) +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SORVEX_SETTINGS_KEY" +
                          " HOME=" + ShellQuote(dir) + " XDG_DATA_HOME=" + ShellQuote(dir / "xdg") +
                          " XDG_CONFIG_HOME=" + ShellQuote(dir / "config") + " " + env + " " +
                          ShellQuote(SORVEX_PROGRAM) + " " + args + " >" + ShellQuote(dir / "out.txt") + " 2>" +
                          ShellQuote(dir / "err.txt");
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the probe tool as RunProgram runs the program, with its home and
// settings folders in `home`: `args` its command line, `output` the shell
// redirections of what it writes (">/dev/null 2>'err.txt'"), `env` more
// settings for its environment. The exit code, or -1.
inline int RunProbe(const std::filesystem::path& home, const std::string& args, const std::string& output,
                    const std::string& env = "") {
  const std::string cmd = "env HOME=" + ShellQuote(home) + " XDG_CONFIG_HOME=" + ShellQuote(home / "config") + " " +
                          env + " " + ShellQuote(SORVEX_PROBE) + " " + args + " " + output;
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sorvex::test
