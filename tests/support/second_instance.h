// A second instance of the program beside this one: a child forked before
// this process takes the preferences, which waits until Go() (so that this
// one can take them first) and then runs its body; the body's answer is
// the child's exit code, 0 for all well.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

class SecondInstance {
 public:
  template <class Body>
  explicit SecondInstance(Body body) {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[1]);
      char go = 0;
      if (read(ends[0], &go, 1) != 1) _exit(kNoGo);
      _exit(body());
    }
    close(ends[0]);
    go_ = ends[1];
  }
  ~SecondInstance() { Finish(); }
  SecondInstance(const SecondInstance&) = delete;
  SecondInstance& operator=(const SecondInstance&) = delete;

  bool Started() const { return pid_ > 0; }
  // Lets the child run its body; false when it could not be told.
  bool Go() { return go_ >= 0 && write(go_, "g", 1) == 1; }
  // The child's exit code once it ended (a child never let go ends with
  // kNoGo), or -1 when it did not end by itself.
  int Finish() {
    if (go_ >= 0) close(go_);
    go_ = -1;
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static constexpr int kNoGo = 125;

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};
