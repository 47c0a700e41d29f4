// The plug-in host's record of windows (gPluginScreen) answered by the
// test, for the recorder's lifetime: warnings and questions kept, questions
// answered No when asked to, the chooser's names kept and its choice
// scripted. One recorder at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/plugin_screen_hooks.h"

class PluginScreenRecorder {
 public:
  struct Warning {
    std::string text;
    PluginWarning how;
    bool operator==(const Warning& other) const { return text == other.text && how == other.how; }
  };

  PluginScreenRecorder() : saved_(gPluginScreen) {
    current_ = this;
    gPluginScreen.Warn = [](const char* text, PluginWarning how) {
      current_->warnings.push_back({text != nullptr ? text : "", how});
    };
    gPluginScreen.AnswersNo = [](const char* question) {
      current_->questions.emplace_back(question != nullptr ? question : "");
      return current_->answerNo;
    };
    gPluginScreen.ChoosePlugin = [](const char (*names)[kPluginChooserNameLimit], int32_t count) {
      ++current_->chooserRuns;
      current_->chooserNames.assign(names, names + count);
      return current_->choice;
    };
  }
  ~PluginScreenRecorder() {
    gPluginScreen = saved_;
    current_ = nullptr;
  }
  PluginScreenRecorder(const PluginScreenRecorder&) = delete;
  PluginScreenRecorder& operator=(const PluginScreenRecorder&) = delete;

  std::vector<Warning> warnings;
  std::vector<std::string> questions;
  bool answerNo = false;
  // How often the chooser ran, the names it last listed, and the index it
  // answers (-1: cancelled).
  int32_t chooserRuns = 0;
  std::vector<std::string> chooserNames;
  int32_t choice = -1;

 private:
  static inline PluginScreenRecorder* current_ = nullptr;
  PluginScreenHooks saved_;
};
