#pragma once
// A request the user starts with a button (the search, the playlist list): the button is
// disabled from the request's start to its end, and the answer goes on to what shows it. The
// window that owns the button outlives the workers that call this.

#include <QMetaObject>
#include <QPushButton>
#include <utility>

#include "service/request_listener.h"

namespace zarvex {

template <class Answer>
class ButtonRequest : public RequestListener<Answer> {
 public:
  ButtonRequest(QPushButton* button, RequestListener<Answer>& receiver)
      : button_(button), receiver_(receiver) {}

  // On the GUI thread the button changes at once; from a worker the change is posted to the
  // GUI thread, behind the status texts the worker posted before it.
  void started() override { set_enabled(false); }
  void arrived(Answer answer) override { receiver_.arrived(std::move(answer)); }
  void ended() override { set_enabled(true); }

 private:
  void set_enabled(bool enabled) {
    QMetaObject::invokeMethod(button_,
                              [button = button_, enabled] { button->setEnabled(enabled); });
  }

  QPushButton* button_;
  RequestListener<Answer>& receiver_;
};

}  // namespace zarvex
