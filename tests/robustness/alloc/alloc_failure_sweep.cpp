// Allocation failure: each small job is run once counting the allocations it
// makes, then once for every N (every few N unless QORVEX_FULL_SWEEP is 1)
// with the N-th of them failing. Every run either ends in an error number
// with the target as it was and no work file left, or, when the failed
// allocation cost nothing, ends as the undisturbed run did, byte for byte.
// No exception may leave the library; LeakSanitizer, in the sanitised
// build, finds what a failure path forgets to free.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>

#include "support/book_jobs.h"
#include "support/failing_new.h"
#include "support/test_support.h"

namespace {

using qtest::ScratchDir;

const std::vector<std::uint8_t> kOldBytes = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};

bool FullSweep() {
  const char* full = std::getenv("QORVEX_FULL_SWEEP");
  return full != nullptr && full[0] == '1';
}

// A job: the component is made before the count starts (a constructor has
// no error number to give, so it reports a failed allocation as
// std::bad_alloc); the job's result and what it produced.
struct Outcome {
  std::int32_t rc = 0;
  std::vector<std::uint8_t> target;  // the target's bytes afterwards
  std::string summary;               // what a read job read
  bool escaped = false;              // an exception left the library
};
using Job = std::function<std::int32_t(QorvexR::Qorvex&, std::string& summary)>;

Outcome RunArmed(const Job& job, const std::string& target, long failAt, long* counted) {
  qtest::WriteBytes(target, kOldBytes);
  auto xl = std::make_unique<QorvexR::Qorvex>();
  Outcome out;
  qtest::alloc::Arm(failAt);
  try {
    out.rc = job(*xl, out.summary);
  } catch (...) {
    out.escaped = true;
  }
  const long n = qtest::alloc::Disarm();
  if (counted) *counted = n;
  xl.reset();
  out.target = qtest::ReadBytes(target);
  return out;
}

void Sweep(const Job& job, const ScratchDir& dir, const ScratchDir& tmp,
           const std::vector<std::string>& keep) {
  const std::string target = dir.File("out.xls");
  long total = 0;
  RunArmed(job, target, 0, nullptr);  // first-use state of the process (code page tables, fonts)
  const Outcome clean = RunArmed(job, target, 0, &total);
  ASSERT_FALSE(clean.escaped);
  ASSERT_EQ(clean.rc, 0);
  ASSERT_GT(total, 0);
  const long step = FullSweep() ? 1 : std::max(1L, total / 120);
  // QORVEX_ALLOC_ONLY=N runs the one failure N (to look at it closely).
  const char* only = std::getenv("QORVEX_ALLOC_ONLY");
  const long first = only != nullptr ? std::atol(only) : 1;
  const long last = only != nullptr ? first : total;
  std::map<std::int32_t, int> errors;
  int tolerated = 0;
  for (long n = first; n <= last; n += step) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
    const Outcome o = RunArmed(job, target, n, nullptr);
    ASSERT_TRUE(qtest::alloc::Fired());
    ASSERT_FALSE(o.escaped) << "an exception left the library";
    if (o.rc != 0) {
      ++errors[o.rc];
      EXPECT_EQ(o.target, kOldBytes) << "error " << o.rc << " reported, but the target changed";
    } else {
      ++tolerated;
      EXPECT_EQ(o.target, clean.target) << "success reported with another result";
      EXPECT_EQ(o.summary, clean.summary) << "success reported with other values";
    }
    EXPECT_EQ(qtest::FilesOtherThan(dir.path(), keep), std::vector<std::string>{});
    EXPECT_EQ(qtest::FilesOtherThan(tmp.path(), {}), std::vector<std::string>{});
    if (::testing::Test::HasFailure()) break;  // one broken run says enough
  }
  std::string figures = std::to_string(total) + " allocations, step " + std::to_string(step) + ":";
  for (auto [rc, count] : errors) figures += " error " + std::to_string(rc) + " x" + std::to_string(count);
  figures += ", harmless " + std::to_string(tolerated);
  ::testing::Test::RecordProperty("figures", figures);
  std::printf("%s\n", figures.c_str());
}

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::g_jobOwnWork = &qtest::alloc::Pause;
    qtest::WriteBytes(dir_.File("tpl.xls"), qtest::ReadBytes(qtest::JobTemplatePath()));
  }
  void TearDown() override { qtest::g_jobOwnWork = nullptr; }
  ScratchDir dir_, tmp_;
  qtest::TmpDirEnv env_{tmp_.path().c_str()};
};

TEST_F(AllocationFailure, NewBookWithValuesFormatsAndFormulasClosedSaving) {
  const std::string target = dir_.File("out.xls");
  Sweep([&](QorvexR::Qorvex& xl, std::string&) { return qtest::RunNewBookJob(xl, target); }, dir_, tmp_,
        {"out.xls", "tpl.xls"});
}

TEST_F(AllocationFailure, BookRead) {
  {
    QorvexR::Qorvex xl;
    ASSERT_EQ(qtest::RunNewBookJob(xl, dir_.File("book.xls")), 0);
  }
  const std::string book = dir_.File("book.xls");
  const auto bytes = qtest::ReadBytes(book);
  Sweep([&](QorvexR::Qorvex& xl, std::string& summary) { return qtest::RunReadJob(xl, book, summary); },
        dir_, tmp_, {"out.xls", "tpl.xls", "book.xls"});
  EXPECT_EQ(qtest::ReadBytes(book), bytes);
}

TEST_F(AllocationFailure, TemplateFilledAndSaved) {
  const std::string target = dir_.File("out.xls");
  const std::string tpl = dir_.File("tpl.xls");
  Sweep([&](QorvexR::Qorvex& xl, std::string&) { return qtest::RunTemplateJob(xl, tpl, target); }, dir_,
        tmp_, {"out.xls", "tpl.xls"});
}

}  // namespace
