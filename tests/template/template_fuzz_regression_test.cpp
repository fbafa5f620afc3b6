// Every input of tests/data/fuzz/template (the seeds of the template fuzz
// target and the inputs it found faults with) goes through the fuzz
// target's run: opened as a template, two cells written, saved. The rules of
// the run hold for each, and a book saved from one also reads in xlrd with
// the two cells. An input named in pending.tsv has a known fault not fixed
// yet: it is skipped while the fault stays, and fails once the rules hold, so
// that its line is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/template_fill.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> StoredInputs() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(qtest::DataPath("fuzz/template")))
    if (e.path().extension() != ".md" && e.path().extension() != ".tsv") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// File name -> the fault it is known for (pending.tsv: name, tab, text).
std::map<std::string, std::string> PendingFaults() {
  std::map<std::string, std::string> out;
  std::ifstream in(qtest::DataPath("fuzz/template/pending.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = qtest::SplitTabs(line);
    out[f[0]] = f.size() > 1 ? f[1] : "";
  }
  return out;
}

std::string Fmt(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

class TemplateFuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(TemplateFuzzRegression, KeepsTheRulesOfTheRun) {
  qtest::ScratchDir scratch;
  const std::string out = scratch.File("out"), tmp = scratch.File("tmp");
  std::filesystem::create_directory(out);
  std::filesystem::create_directory(tmp);
  qtest::TmpDirEnv env(tmp.c_str());
  const qtest::TemplateFill run = qtest::RunTemplateFill(qtest::ReadBytes(GetParam()), out, scratch.File("wrapped.xls"));
  const auto pending = PendingFaults();
  if (auto it = pending.find(std::filesystem::path(GetParam()).filename().string()); it != pending.end()) {
    if (!run.fault.empty()) GTEST_SKIP() << "known fault: " << it->second << " (" << run.fault << ")";
    ADD_FAILURE() << "the run keeps its rules now: remove the line of this input from pending.tsv";
  }
  EXPECT_EQ(run.fault, "") << "open " << run.open << ", close " << run.close;
  if (run.open != 0 || run.close != 0 || !run.written) return;

  const auto lines = qtest::XlrdDump(run.out);
  ASSERT_FALSE(lines.empty());
  ASSERT_NE(lines[0].rfind("refused", 0), 0u) << lines[0];
  const auto a1 = qtest::LinesStartingWith(lines, "cell\t0\t0\t0\t");
  const auto b1 = qtest::LinesStartingWith(lines, "cell\t0\t0\t1\t");
  ASSERT_EQ(a1.size(), 1u);
  ASSERT_EQ(b1.size(), 1u);
  EXPECT_EQ(a1[0], std::string("cell\t0\t0\t0\ttext\t\"") + qtest::kFillText + "\"");
  EXPECT_EQ(b1[0], "cell\t0\t0\t1\tnumber\t" + Fmt(qtest::kFillNumber));
}

INSTANTIATE_TEST_SUITE_P(StoredInputs, TemplateFuzzRegression, testing::ValuesIn(StoredInputs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return qtest::TestNameOf(std::filesystem::path(info.param).filename().string());
                         });

}  // namespace
