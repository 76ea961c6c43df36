#include "platform/net/repeat_filter.h"

#include <gtest/gtest.h>

namespace bv::net {
namespace {

Call C(uint32_t view, uint32_t method, int32_t arg = -1) {
  Call c{view, method, 0, {}};
  if (arg >= 0) c.args.push_back(NetValue(arg));
  return c;
}

std::vector<uint32_t> Methods(const std::vector<Call>& calls) {
  std::vector<uint32_t> out;
  for (auto& c : calls) out.push_back(c.method);
  return out;
}

std::vector<uint32_t> Frame(RepeatFilter& f, std::vector<Call> calls, double now) {
  for (auto& c : calls) f.Hold(c);
  return Methods(f.EndFrame(now));
}

TEST(RepeatFilter, SendsAFrameOnlyWhenItDiffersFromTheViewsLastOne) {
  RepeatFilter f(1.0);
  EXPECT_EQ(Frame(f, {C(7, 1), C(7, 2), C(7, 3)}, 0.00), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Frame(f, {C(7, 1), C(7, 2), C(7, 3)}, 0.02), (std::vector<uint32_t>{}));
  // Same calls in another order, another argument, one call less: all sent in full.
  EXPECT_EQ(Frame(f, {C(7, 2), C(7, 1), C(7, 3)}, 0.04), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(Frame(f, {C(7, 2), C(7, 1), C(7, 3, 5)}, 0.06), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(Frame(f, {C(7, 2), C(7, 1)}, 0.08), (std::vector<uint32_t>{2, 1}));
  // A frame without calls changes nothing anywhere: the next repeat still stays home.
  EXPECT_EQ(Frame(f, {}, 0.10), (std::vector<uint32_t>{}));
  EXPECT_EQ(Frame(f, {C(7, 2), C(7, 1)}, 0.12), (std::vector<uint32_t>{}));
}

TEST(RepeatFilter, ViewsAreJudgedApartAndKeepTheirOrder) {
  RepeatFilter f(1.0);
  Frame(f, {C(1, 1), C(2, 1)}, 0);
  auto out = f.EndFrame(0.01);
  EXPECT_TRUE(out.empty());
  for (auto& c : {C(1, 1), C(2, 9), C(1, 2), C(2, 1)}) f.Hold(c);
  out = f.EndFrame(0.02);
  ASSERT_EQ(out.size(), 4u);  // both views changed
  EXPECT_EQ(out[0].viewId, 1u);
  EXPECT_EQ(out[1].viewId, 2u);
  for (auto& c : {C(1, 1), C(1, 2), C(2, 5)}) f.Hold(c);
  out = f.EndFrame(0.03);
  ASSERT_EQ(out.size(), 1u);  // view 1 repeats, view 2 does not
  EXPECT_EQ(out[0].viewId, 2u);
}

TEST(RepeatFilter, ForgettingReleasingAndTheRefreshSendAgain) {
  RepeatFilter f(1.0);
  Frame(f, {C(1, 1)}, 0);
  f.Forget(1);  // another call on the view
  EXPECT_EQ(Frame(f, {C(1, 1)}, 0.1), (std::vector<uint32_t>{1}));
  f.ForgetAll();  // a player joined
  EXPECT_EQ(Frame(f, {C(1, 1)}, 0.2), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Frame(f, {C(1, 1)}, 0.3), (std::vector<uint32_t>{}));
  EXPECT_EQ(Frame(f, {C(1, 1)}, 1.25), (std::vector<uint32_t>{1}));  // refresh due
  // Something else must go out: what is held goes first, and the view's next frame is sent.
  f.Hold(C(1, 1));
  EXPECT_TRUE(f.holding());
  EXPECT_EQ(Methods(f.Release()), (std::vector<uint32_t>{1}));
  EXPECT_FALSE(f.holding());
  EXPECT_TRUE(f.EndFrame(1.3).empty());
  EXPECT_EQ(Frame(f, {C(1, 1)}, 1.32), (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace bv::net
