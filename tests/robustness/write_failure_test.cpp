// Saving a book when the system refuses a write, a flush to disk, a close or
// the final rename: the error is reported, a file already at the target
// keeps every byte, and no work file or temporary copy is left behind. And
// a process killed while it saves leaves the old file or the whole new one.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <csignal>
#include <filesystem>
#include <cerrno>
#include <chrono>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/fault.h"
#include "support/book_jobs.h"
#include "support/test_support.h"

namespace {

using QorvexR::platform::FaultPoint;
using qtest::ScratchDir;

// The N-th operation at one fault point fails with err; 0 only counts.
struct FaultPlan {
  FaultPoint point = FaultPoint::kWrite;
  int nth = 0;
  int err = 0;
  int seen = 0;
  bool fired = false;
};
FaultPlan g_plan;

int PlanHook(FaultPoint point) {
  if (point != g_plan.point) return 0;
  if (++g_plan.seen != g_plan.nth) return 0;
  g_plan.fired = true;
  return g_plan.err;
}

class ArmedPlan {
 public:
  ArmedPlan(FaultPoint point, int nth, int err) {
    g_plan = FaultPlan{point, nth, err, 0, false};
    QorvexR::platform::SetFaultHook(&PlanHook);
  }
  ~ArmedPlan() { QorvexR::platform::SetFaultHook(nullptr); }
};

const std::vector<std::uint8_t> kOldBytes = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};

constexpr int kKillCells = 3000;

// A book of many cells: the killed child saves it, so that the close takes a
// while, and the write sweep, so that its stream takes many writes. fd, when
// not -1, is told when the close begins.
int SaveBigBook(const std::string& target, int fd) {
  QorvexR::Qorvex xl;
  if (xl.CreateBook(target, 1, QorvexR::ver2003) != 0) return 1;
  for (int i = 0; i < kKillCells; ++i) {
    xl.Pos(i % 20, i / 20).Str("cell text " + std::to_string(i));
  }
  if (fd >= 0) {
    const char go = 'c';
    if (::write(fd, &go, 1) != 1) return 1;
  }
  xl.CloseBook(true);
  return xl.ErrorNo() == QorvexR::errNoError ? 0 : 1;
}

enum class Job { kNewBook, kBigBook, kTemplate, kInPlace };

const char* JobName(Job job) {
  switch (job) {
    case Job::kNewBook: return "new book";
    case Job::kBigBook: return "big book";
    case Job::kTemplate: return "template";
    case Job::kInPlace: return "in place";
  }
  return "";
}

// One run of job with target holding `before`; returns the job's result.
std::int32_t RunJob(Job job, const ScratchDir& dir, const std::vector<std::uint8_t>& before) {
  const std::string target = dir.File("out.xls");
  qtest::WriteBytes(target, before);
  QorvexR::Qorvex xl;
  switch (job) {
    case Job::kNewBook: return qtest::RunNewBookJob(xl, target);
    case Job::kBigBook: return SaveBigBook(target, -1);
    case Job::kTemplate: return qtest::RunTemplateJob(xl, dir.File("tpl.xls"), target);
    case Job::kInPlace: return qtest::RunTemplateJob(xl, "", target);
  }
  return -1;
}

struct Case {
  Job job;
  FaultPoint point;
  int err;
  const char* name;
};

class WriteFailure : public ::testing::TestWithParam<Case> {};

TEST_P(WriteFailure, EveryFailedOperationIsReportedAndLeavesTheTargetAsItWas) {
  const Case c = GetParam();
  ScratchDir dir, tmp;
  qtest::TmpDirEnv env(tmp.path().c_str());
  const auto tpl = qtest::ReadBytes(qtest::JobTemplatePath());
  qtest::WriteBytes(dir.File("tpl.xls"), tpl);
  // The in-place job edits the template itself: its "old file" is the
  // template, which must stay a valid book.
  const auto before = c.job == Job::kInPlace ? tpl : kOldBytes;
  const std::vector<std::string> keep = {"out.xls", "tpl.xls"};

  // Reference run: what a save writes when nothing fails, and how many
  // operations of this kind it takes.
  int total = 0;
  std::vector<std::uint8_t> written;
  {
    ArmedPlan count(c.point, 0, 0);
    ASSERT_EQ(RunJob(c.job, dir, before), 0);
    total = g_plan.seen;
    written = qtest::ReadBytes(dir.File("out.xls"));
  }
  ASSERT_GT(total, 0) << JobName(c.job) << ": the save passes no such operation";
  ASSERT_NE(written, before);

  int failed = 0;
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE(std::string(JobName(c.job)) + ", operation " + std::to_string(n) + " of " +
                 std::to_string(total));
    std::int32_t rc;
    {
      ArmedPlan plan(c.point, n, c.err);
      rc = RunJob(c.job, dir, before);
      ASSERT_TRUE(g_plan.fired);
    }
    const auto after = qtest::ReadBytes(dir.File("out.xls"));
    if (rc != 0) {
      ++failed;
      EXPECT_EQ(after, before) << "error " << rc << " reported, but the target changed";
    } else {
      // Only an operation whose failure loses nothing may pass unreported.
      EXPECT_EQ(after, written) << "the save reported success with another file";
    }
    EXPECT_EQ(qtest::FilesOtherThan(dir.path(), keep), std::vector<std::string>{});
    EXPECT_EQ(qtest::FilesOtherThan(tmp.path(), {}), std::vector<std::string>{});
  }
  RecordProperty("operations", total);
  RecordProperty("reported", failed);
  // A refused write or flush of the book always fails the save.
  if (c.point == FaultPoint::kWrite || c.point == FaultPoint::kSync || c.point == FaultPoint::kRename)
    EXPECT_EQ(failed, total);
  else
    EXPECT_GT(failed, 0);
}

const Case kCases[] = {
    {Job::kNewBook, FaultPoint::kWrite, ENOSPC, "NewBookWriteEnospc"},
    {Job::kNewBook, FaultPoint::kWrite, EIO, "NewBookWriteEio"},
    {Job::kNewBook, FaultPoint::kSync, EIO, "NewBookSyncEio"},
    {Job::kNewBook, FaultPoint::kClose, EIO, "NewBookCloseEio"},
    {Job::kNewBook, FaultPoint::kRename, EIO, "NewBookRenameEio"},
    {Job::kBigBook, FaultPoint::kWrite, ENOSPC, "BigBookWriteEnospc"},
    {Job::kBigBook, FaultPoint::kSync, EIO, "BigBookSyncEio"},
    {Job::kTemplate, FaultPoint::kWrite, ENOSPC, "TemplateWriteEnospc"},
    {Job::kTemplate, FaultPoint::kSync, EIO, "TemplateSyncEio"},
    {Job::kTemplate, FaultPoint::kClose, EIO, "TemplateCloseEio"},
    {Job::kTemplate, FaultPoint::kRename, ENOSPC, "TemplateRenameEnospc"},
    {Job::kInPlace, FaultPoint::kWrite, ENOSPC, "InPlaceWriteEnospc"},
    {Job::kInPlace, FaultPoint::kSync, EIO, "InPlaceSyncEio"},
    {Job::kInPlace, FaultPoint::kClose, EIO, "InPlaceCloseEio"},
    {Job::kInPlace, FaultPoint::kRename, EIO, "InPlaceRenameEio"},
};
INSTANTIATE_TEST_SUITE_P(Operations, WriteFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });


TEST(KilledSave, TheTargetIsTheOldFileOrTheWholeNewOne) {
  ScratchDir dir;
  const std::string target = dir.File("out.xls");
  ASSERT_EQ(SaveBigBook(dir.File("reference.xls"), -1), 0);
  const auto complete = qtest::ReadBytes(dir.File("reference.xls"));
  // How long a close takes here, so that the kills fall before, inside and
  // after it.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(SaveBigBook(target, -1), 0);
  const auto saveUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

  const char* full = std::getenv("QORVEX_FULL_SWEEP");
  const int runs = full != nullptr && *full == '1' ? 400 : 40;
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<long> delay(0, std::max<long>(saveUs / 2, 200));
  int oldSeen = 0, newSeen = 0;
  for (int run = 0; run < runs; ++run) {
    qtest::WriteBytes(target, kOldBytes);
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipefd[0]);
      ::_exit(SaveBigBook(target, pipefd[1]));
    }
    ::close(pipefd[1]);
    char go = 0;
    const bool started = ::read(pipefd[0], &go, 1) == 1;
    ::close(pipefd[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started);
    const auto after = qtest::ReadBytes(target);
    if (after == kOldBytes) {
      ++oldSeen;
    } else {
      ASSERT_EQ(after, complete) << "run " << run << ": a mixture of the old and the new file";
      ++newSeen;
    }
    // Work files of killed children are theirs to leave; they never carry
    // the target's name.
    for (const std::string& name : qtest::FilesOtherThan(dir.path(), {"out.xls", "reference.xls"})) {
      EXPECT_EQ(name.rfind(".qorvex-", 0), 0u) << name;
      std::filesystem::remove(dir.File(name));
    }
  }
  RecordProperty("old", oldSeen);
  RecordProperty("new", newSeen);
  EXPECT_GT(oldSeen, 0) << "no kill fell inside a save";
}

}  // namespace
