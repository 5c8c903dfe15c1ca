// Starting a program on POSIX: fork, point its standard streams at the
// files, exec it in its folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_program.h"

namespace test {

namespace {

// The child's side: never returns.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, int in, const std::string& out_path, const std::string& err_path) {
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
    _exit(126);
  close(out);
  close(err);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// The exit status, or -1 when the program had to be killed.
int Wait(pid_t child, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

Started StartAndWait(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& input_path, const std::string& out_path, const std::string& err_path,
                     int timeout_seconds) {
  Started started;
  // The child gets this same open file, so its reading moves our offset.
  int in = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return started;
  pid_t child = fork();
  if (child == 0) Exec(program, arguments, folder, in, out_path, err_path);
  if (child > 0) {
    started.status = Wait(child, timeout_seconds);
    started.consumed = lseek(in, 0, SEEK_CUR);
  }
  close(in);
  return started;
}

}  // namespace test
