// Separate components used from separate threads at the same time: each
// thread writes new books, reads a shared book and fills the shared template
// with a component of its own, and every file and every value read equals
// what one thread alone produces. One more thread keeps setting the
// process-wide keyword (to the value it has, so that the books stay the
// same). Run in a ThreadSanitizer build, this finds the state that books
// share without a lock. QORVEX_THREAD_BOOKS sets the books of each kind per
// thread (4 unless set).
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/book_jobs.h"
#include "support/test_support.h"

namespace {

constexpr int kThreads = 8;

int BooksPerThread() {
  const char* v = std::getenv("QORVEX_THREAD_BOOKS");
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : 4;
}

// The texts joined (appends, not operator+, which GCC 12 warns about
// wrongly at -O2).
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// What one thread saw that differs from the single-threaded run.
struct ThreadReport {
  int books = 0;
  std::vector<std::string> faults;
};

TEST(Threads, SeparateComponentsWriteReadAndFillAtOnceAsOneThreadAloneDoes) {
  qtest::ScratchDir dir;
  const std::string tpl = dir.File("tpl.xls");
  qtest::WriteBytes(tpl, qtest::ReadBytes(qtest::JobTemplatePath()));

  // The single-threaded results.
  std::vector<std::uint8_t> newBook, filled;
  std::string summary;
  {
    QorvexR::Qorvex xl;
    ASSERT_EQ(qtest::RunNewBookJob(xl, dir.File("ref-new.xls")), 0);
    ASSERT_EQ(qtest::RunTemplateJob(xl, tpl, dir.File("ref-filled.xls")), 0);
    ASSERT_EQ(qtest::RunReadJob(xl, dir.File("ref-new.xls"), summary), 0);
    newBook = qtest::ReadBytes(dir.File("ref-new.xls"));
    filled = qtest::ReadBytes(dir.File("ref-filled.xls"));
  }
  ASSERT_NE(summary.find("A1=STotal"), std::string::npos) << summary;
  const std::string shared = dir.File("ref-new.xls");

  const int books = BooksPerThread();
  std::vector<ThreadReport> reports(kThreads);
  std::atomic<bool> done{false};
  std::thread keyword([&] {
    QorvexR::Qorvex xl;
    while (!done.load()) xl.KeyWord("**");
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      ThreadReport& r = reports[std::size_t(t)];
      QorvexR::Qorvex xl;
      for (int i = 0; i < books; ++i) {
        const std::string stem = dir.File(Join({"t", std::to_string(t), "-", std::to_string(i)}));
        const std::string nth = std::to_string(i);
        if (std::int32_t rc = qtest::RunNewBookJob(xl, Join({stem, "-new.xls"})); rc != 0)
          r.faults.push_back(Join({"new book: error ", std::to_string(rc)}));
        else if (qtest::ReadBytes(Join({stem, "-new.xls"})) != newBook)
          r.faults.push_back(Join({"new book ", nth, " differs"}));
        std::string got;
        if (std::int32_t rc = qtest::RunReadJob(xl, shared, got); rc != 0)
          r.faults.push_back(Join({"read: error ", std::to_string(rc)}));
        else if (got != summary)
          r.faults.push_back(Join({"read ", nth, ": ", got}));
        if (std::int32_t rc = qtest::RunTemplateJob(xl, tpl, Join({stem, "-filled.xls"})); rc != 0)
          r.faults.push_back(Join({"template: error ", std::to_string(rc)}));
        else if (qtest::ReadBytes(Join({stem, "-filled.xls"})) != filled)
          r.faults.push_back(Join({"filled template ", nth, " differs"}));
        ++r.books;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  done.store(true);
  keyword.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(Join({"thread ", std::to_string(t)}));
    EXPECT_EQ(reports[std::size_t(t)].books, books);
    EXPECT_EQ(reports[std::size_t(t)].faults, std::vector<std::string>{});
  }
  // Only the books themselves are left: no work file of any session.
  for (const std::string& name : qtest::FilesOtherThan(dir.path(), {})) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

}  // namespace
