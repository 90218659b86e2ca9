#pragma once
// How a service request tells the front end that asked for it what happened, typed: the front
// end disables and enables its own controls and fills its own lists; the core never names a
// control or a list column.

#include <optional>
#include <utility>

namespace zarvex {

template <class Answer>
class RequestListener {
 public:
  virtual ~RequestListener() = default;

  // The request begins (its begin_… step, on the thread the user acted on, before the worker
  // starts). Requests without such a step never call it.
  virtual void started() {}
  // The answer parsed; what it holds. Called on the worker's thread, at most once per request,
  // before ended(). Not called when the answer could not be read: the front end keeps what
  // it shows.
  virtual void arrived(Answer answer) = 0;
  // The request is over, its status text shown; the worker's last call.
  virtual void ended() {}
};

// Keeps the answer of a request run on the caller's own thread (the terminal client).
template <class Answer>
class KeptAnswer : public RequestListener<Answer> {
 public:
  void arrived(Answer answer) override { answer_ = std::move(answer); }
  // nullopt until an answer arrived.
  const std::optional<Answer>& answer() const { return answer_; }

 private:
  std::optional<Answer> answer_;
};

}  // namespace zarvex
