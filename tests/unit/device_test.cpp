// tests/unit/device_test.cpp: the vexa_* built-ins over a fake link: the
// order of the initialisation entries, the handshake, sending with its busy
// retries, the receive loop (terminator, the rest left in the ring, the
// 4,096-byte cap, the silence window on a simulated clock re-armed after
// every batch and not by keys, typed keys sent, the command key's prompt),
// carrier detect, and how received bytes are shown.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "device/device.h"

namespace {

// The fake line: bytes that arrive at given times on a clock that moves
// only when the loop waits.
struct Arrival {
  double at;
  std::string bytes;
};
struct FakeLine {
  std::vector<int> calls;  // entry numbers in call order
  int configured = 0;
  int handshake_answer_offset = 0;
  double clock = 0;
  std::deque<Arrival> arrivals;
  std::deque<int> ring;
  std::string sent;
  std::string shown;
  int busy_every = 0;  // every nth send attempt is busy
  int send_attempts = 0;
  std::deque<std::pair<double, int>> keys;  // (time, key)
  std::vector<std::string> typed_lines;
  int carrier = 1;
  int key_mode_changes = 0;
};
FakeLine* g_fake = nullptr;

void fake3() { g_fake->calls.push_back(3); }
int fake5() {
  g_fake->calls.push_back(5);
  return g_fake->configured;
}
void fake9() { g_fake->calls.push_back(9); }
void fake10() {
  g_fake->calls.push_back(10);
  g_fake->ring.clear();
}
int fake11() {
  while (!g_fake->arrivals.empty() && g_fake->arrivals.front().at <= g_fake->clock) {
    for (char c : g_fake->arrivals.front().bytes) g_fake->ring.push_back(static_cast<unsigned char>(c));
    g_fake->arrivals.pop_front();
  }
  return static_cast<int>(g_fake->ring.size());
}
int fake13() {
  int b = g_fake->ring.front();
  g_fake->ring.pop_front();
  return b;
}
int fake14(int byte) {
  ++g_fake->send_attempts;
  if (g_fake->busy_every && g_fake->send_attempts % g_fake->busy_every != 0) return -1;
  g_fake->sent.push_back(static_cast<char>(byte));
  return byte;
}
int fake15() {
  if (!g_fake->keys.empty() && g_fake->keys.front().first <= g_fake->clock) {
    int k = g_fake->keys.front().second;
    g_fake->keys.pop_front();
    return k;
  }
  return 0;
}
void fake16(int c) { g_fake->shown.push_back(static_cast<char>(c)); }
int fake19() { return g_fake->carrier; }
int fake27(int value) {
  g_fake->calls.push_back(27);
  return value + g_fake->handshake_answer_offset;
}
void fake28(int) { g_fake->calls.push_back(28); }
void fake_wait(int milliseconds) { g_fake->clock += milliseconds / 1000.0; }
double fake_now() { return g_fake->clock; }
std::string fake_read_line(int size) {
  std::string line = g_fake->typed_lines.empty() ? std::string() : g_fake->typed_lines.front();
  if (!g_fake->typed_lines.empty()) g_fake->typed_lines.erase(g_fake->typed_lines.begin());
  return line.substr(0, static_cast<std::size_t>(size));
}
void fake_keys(bool) { ++g_fake->key_mode_changes; }

const VexaDriver kFake = {fake3,  fake5,  fake9,  fake10,    fake11,   fake13,         fake14,
                          fake15, fake16, fake19, fake27,    fake28,   fake_wait,      fake_now,
                          fake_read_line, fake_keys};
const VexaDriver* find_fake() { return &kFake; }
const VexaDriver* find_nothing() { return nullptr; }

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_vexa;
    g_fake = &line_;
    g_vexa = VexaState{};
    g_vexa.find = find_fake;
  }
  void TearDown() override {
    g_vexa = saved_;
    g_fake = nullptr;
  }
  FakeLine line_;
  VexaState saved_;
};

TEST_F(DeviceTest, InitCallsTheEntriesInOrder) {
  ASSERT_TRUE(vexa_init());
  EXPECT_EQ(line_.calls, (std::vector<int>{27, 28, 5, 3, 9, 10}));
  // Already configured: entry 3 is skipped the second time.
  line_.calls.clear();
  line_.configured = 1;
  ASSERT_TRUE(vexa_init());
  EXPECT_EQ(line_.calls, (std::vector<int>{27, 28, 5, 9, 10}));
}

TEST_F(DeviceTest, NoDriverOrAWrongHandshakeIsNotInitialised) {
  g_vexa.find = find_nothing;
  EXPECT_FALSE(vexa_init());
  g_vexa.find = find_fake;
  line_.handshake_answer_offset = 1;
  EXPECT_FALSE(vexa_init());
  EXPECT_EQ(line_.calls, (std::vector<int>{27}));
  EXPECT_FALSE(g_vexa.initialised);
  std::string received = "kept";
  EXPECT_FALSE(vexa_recv("\n", &received));
  EXPECT_EQ(received, "kept");
  vexa_send("AT");
  EXPECT_EQ(line_.sent, "");
  EXPECT_FALSE(vexa_getcd());
}

TEST_F(DeviceTest, SendRetriesWhileBusy) {
  ASSERT_TRUE(vexa_init());
  line_.busy_every = 3;
  vexa_send(std::string("AT\r\0\xff", 5));
  EXPECT_EQ(line_.sent, std::string("AT\r\0\xff", 5));
  EXPECT_EQ(line_.send_attempts, 15);
}

TEST_F(DeviceTest, ReceiveStopsAtTheTerminatorsFirstByte) {
  ASSERT_TRUE(vexa_init());
  line_.arrivals = {{0.0, "\r\nOK\r\n"}};
  std::string r;
  ASSERT_TRUE(vexa_recv("OK", &r));
  EXPECT_EQ(r, "\r\nO");
  EXPECT_EQ(line_.shown, "\r\nO");
  // The rest of the batch waits in the ring for the next receive.
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(r, "K\r\n");
  // An empty terminator: only silence ends the receive.
  line_.arrivals = {{line_.clock, "a\nb\n"}};
  ASSERT_TRUE(vexa_recv("", &r));
  EXPECT_EQ(r, "a\nb\n");
}

TEST_F(DeviceTest, ReceiveKeepsAtMost4096BytesButShowsAll) {
  ASSERT_TRUE(vexa_init());
  line_.arrivals = {{0.0, std::string(5000, 'x') + "\n"}};
  std::string r;
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(r, std::string(kVexaReceiveLimit, 'x'));
  EXPECT_EQ(line_.shown.size(), 5001u);
}

TEST_F(DeviceTest, SilenceOfOneSecondEndsTheReceive) {
  ASSERT_TRUE(vexa_init());
  // Batches 0.9 s apart re-arm the window; then a second of silence.
  line_.arrivals = {{0.0, "a"}, {0.9, "b"}, {1.8, "c"}, {3.0, "late"}};
  std::string r;
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(r, "abc");
  EXPECT_GE(line_.clock, 2.8 - 1e-9);
  EXPECT_LT(line_.clock, 2.95);
  // Nothing at all: a second.
  line_.arrivals.clear();
  line_.ring.clear();
  double started = line_.clock;
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(r, "");
  EXPECT_NEAR(line_.clock - started, 1.0, 0.11);
}

TEST_F(DeviceTest, TypedKeysGoToTheLineWithoutExtendingTheWindow) {
  ASSERT_TRUE(vexa_init());
  line_.keys = {{0.2, 'A'}, {0.5, 'T'}, {0.95, '\r'}};
  line_.busy_every = 2;
  std::string r;
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(line_.sent, "AT\r");
  EXPECT_LT(line_.clock, 1.11);
  EXPECT_EQ(line_.key_mode_changes, 2);  // on for the receive, then back
}

TEST_F(DeviceTest, TheCommandKeyWithAnEmptyLineDoesNothing) {
  ASSERT_TRUE(vexa_init());
  line_.keys = {{0.1, kVexaCommandKey}, {0.2, 'x'}};
  line_.typed_lines = {""};
  std::string r;
  ASSERT_TRUE(vexa_recv("\n", &r));
  EXPECT_EQ(line_.shown, ">\n");
  EXPECT_EQ(line_.sent, "x");
}

TEST_F(DeviceTest, CarrierDetect) {
  ASSERT_TRUE(vexa_init());
  EXPECT_TRUE(vexa_getcd());
  line_.carrier = 0;
  EXPECT_FALSE(vexa_getcd());
}

TEST(DeviceVisible, ControlBytesAreShownAsCaretLetters) {
  struct Case {
    unsigned char byte;
    const char* safe;
  } cases[] = {{'A', "A"},      {' ', " "},     {'~', "~"},     {'\r', "\r"},   {'\n', "\n"},   {'\t', "\t"},
               {'\b', "\b"},    {'\a', "\a"},   {0x1b, "^["},   {0x00, "^@"},   {0x1c, "^\\"},  {0x7f, "^?"},
               {0x80, "\x80"},  {0xff, "\xff"}, {0x0c, "^L"}};
  for (const Case& c : cases) {
    EXPECT_EQ(vexa_visible(c.byte, false), c.safe) << static_cast<int>(c.byte);
    EXPECT_EQ(vexa_visible(c.byte, true), std::string(1, static_cast<char>(c.byte))) << static_cast<int>(c.byte);
  }
}

}  // namespace
