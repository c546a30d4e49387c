/*
 * Exercises the lifetime rules between an Event and the Subscription objects it hands out: a
 * handler is called for as long as its Subscription is held. Handlers append to a local list or
 * counter, which then shows who was called and in what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/event.h"

namespace engine {
namespace {

TEST(EventTest, RaisesInSubscriptionOrderAndDroppedSubscriptionUnsubscribes) {
  Event<int> e;
  std::vector<std::string> calls;
  auto a = e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  auto b = e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  {
    auto c = e.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Raise(1);
  }
  e.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2"}));
  EXPECT_EQ(e.subscriberCount(), 2u);
}

TEST(EventTest, ChangesDuringRaiseTakeEffectSafely) {
  Event<> e;
  std::vector<std::string> calls;
  // Declared ahead of the handlers because the first one changes both by reference while the event
  // is being raised.
  Subscription late, second;
  auto first = e.Subscribe([&] {
    calls.push_back("first");
    second.Reset();  // removed before its turn: not called
    late = e.Subscribe([&] { calls.push_back("late"); });
  });
  second = e.Subscribe([&] { calls.push_back("second"); });
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  // Without this the first handler would run again and replace the late subscription.
  first.Reset();
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(EventTest, HandlerMayUnsubscribeItselfAndSubscriptionMayOutliveEvent) {
  // Lives outside the lambda so that the handler can drop its own subscription while it runs.
  Subscription self;
  int count = 0;
  auto e = std::make_unique<Event<>>();
  self = e->Subscribe([&] {
    ++count;
    self.Reset();
  });
  e->Raise();
  e->Raise();
  EXPECT_EQ(count, 1);
  auto keep = e->Subscribe([] {});
  e.reset();
  EXPECT_FALSE(keep.active());
  keep.Reset();  // no crash
}

TEST(EventTest, MovedSubscriptionStaysSubscribed) {
  Event<> e;
  int count = 0;
  Subscription moved;
  {
    Subscription s = e.Subscribe([&] { ++count; });
    // The emptied s dies at the end of this block and must not unsubscribe the handler.
    moved = std::move(s);
  }
  e.Raise();
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace engine
