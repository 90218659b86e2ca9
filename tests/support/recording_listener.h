#pragma once
// A request listener for tests: notes "started", "arrived" and "ended" in a RecordingUi, so
// they are seen in order with the status texts, and keeps the answer. For requests run on the
// test's own thread.

#include <utility>

#include "service/request_listener.h"
#include "support/recording_ui.h"

namespace zarvex::test {

template <class Answer>
class RecordingListener : public KeptAnswer<Answer> {
 public:
  explicit RecordingListener(RecordingUi& ui) : ui_(ui) {}

  void started() override { ui_.note("started"); }
  void arrived(Answer answer) override {
    ui_.note("arrived");
    KeptAnswer<Answer>::arrived(std::move(answer));
  }
  void ended() override { ui_.note("ended"); }

 private:
  RecordingUi& ui_;
};

}  // namespace zarvex::test
