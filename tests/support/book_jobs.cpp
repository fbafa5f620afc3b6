/*
 * Drives Qorvex through short sessions that create, read or fill a workbook. After the cell and
 * sheet calls a shared check looks at the error number, and on the first failure it discards the
 * book and hands the code back. A call that opens the book returns its error directly, and a
 * successful run ends with CloseBook, whose own error becomes the result. A hook lets a caller
 * tell the jobs' summary building from library work.
 */
#include "support/book_jobs.h"

#include <algorithm>
#include <filesystem>
#include <variant>
#include <vector>

#include "support/test_support.h"

namespace qtest {

void (*g_jobOwnWork)(bool entering) = nullptr;

namespace {

// Marks a stretch of the job's own work for g_jobOwnWork.
class OwnWork {
 public:
  OwnWork() {
    if (g_jobOwnWork) g_jobOwnWork(true);
  }
  ~OwnWork() {
    if (g_jobOwnWork) g_jobOwnWork(false);
  }
  OwnWork(const OwnWork&) = delete;
  OwnWork& operator=(const OwnWork&) = delete;
};

using QorvexR::Qorvex;

// Ends the session discarding it when the last member failed; true when it
// did.
bool Failed(Qorvex& xl, std::int32_t& rc) {
  if (xl.ErrorNo() == QorvexR::errNoError) return false;
  // Taken before CloseBook, because closing sets an error number of its own and the first failure
  // is the one to report.
  rc = xl.ErrorNo();
  xl.CloseBook(false);
  return true;
}

// The prefix keeps types apart: an integer 1250 gives L1250 and a double 3.25 gives D3.250000,
// since to_string prints six decimals. Any other content gives a single dash.
std::string Describe(const QorvexR::Variant& v) {
  std::string out;
  if (std::holds_alternative<std::int32_t>(v)) {
    out.append("L").append(std::to_string(std::get<std::int32_t>(v)));
  } else if (std::holds_alternative<double>(v)) {
    out.append("D").append(std::to_string(std::get<double>(v)));
  } else if (std::holds_alternative<std::string>(v)) {
    out.append("S").append(std::get<std::string>(v));
  } else {
    out.append("-");
  }
  return out;
}

}  // namespace

std::string JobTemplatePath() { return DataPath("lo97_template.xls"); }

std::int32_t RunNewBookJob(Qorvex& xl, const std::string& target) {
  using namespace QorvexR;
  std::int32_t rc = 0;
  if (xl.CreateBook(target, 2, ver2003) != 0) return xl.ErrorNo();
  xl.Cell("A1").Str("Total");
  if (Failed(xl, rc)) return rc;
  xl.Cell("B1").Long(1250);
  if (Failed(xl, rc)) return rc;
  xl.Cell("C1").Double(3.25);
  if (Failed(xl, rc)) return rc;
  xl.Cell("A2").Str("株式会社サンプル");
  if (Failed(xl, rc)) return rc;
  xl.Cell("A1:C1").LineBottom(lsThick + xcRed);
  if (Failed(xl, rc)) return rc;
  xl.Cell("A1:C1").BackColor(xcYellow);
  if (Failed(xl, rc)) return rc;
  xl.Cell("C1").Format("#,##0.00");
  if (Failed(xl, rc)) return rc;
  // With the values above, this gives 1250 * 2 + 3.25 = 2503.25 and the sum in C2 gives 1253.25.
  xl.Cell("B2").Func("=B1*2+C1");
  if (Failed(xl, rc)) return rc;
  xl.Cell("C2").Func("=SUM(B1:C1)");
  if (Failed(xl, rc)) return rc;
  xl.SheetNo(1);
  if (Failed(xl, rc)) return rc;
  xl.Cell("D4").Str("second sheet");
  if (Failed(xl, rc)) return rc;
  xl.CloseBook(true);
  // Saving happens in CloseBook, so a failed save is seen only here.
  return xl.ErrorNo();
}

std::int32_t RunReadJob(Qorvex& xl, const std::string& path, std::string& summary) {
  std::int32_t rc = 0;
  {
    // The inner block ends the mark before ReadBook, so opening the book counts as library work.
    OwnWork own;
    summary.clear();
  }
  if (xl.ReadBook(path) != 0) return xl.ErrorNo();
  for (const char* cell : {"A1", "B1", "C1", "D1", "A2", "B2", "C2", "D2", "A3", "B3", "C3", "D3"}) {
    QorvexR::Variant v = xl.Cell(cell).Value();
    if (Failed(xl, rc)) return rc;
    OwnWork own;
    summary.append(cell).append("=").append(Describe(v)).append("\n");
  }
  QorvexR::Size used = xl.MaxData(0);
  if (Failed(xl, rc)) return rc;
  OwnWork own;
  summary += "used " + std::to_string(used.width) + "x" + std::to_string(used.height) + "\n";
  xl.CloseBook(false);
  return xl.ErrorNo();
}

std::int32_t RunTemplateJob(Qorvex& xl, const std::string& tpl, const std::string& target) {
  std::int32_t rc = 0;
  if (xl.OpenBook(target, tpl) != 0) return xl.ErrorNo();
  xl.Cell("**Title").Str("請求書 0042");
  if (Failed(xl, rc)) return rc;
  xl.Cell("E20").Double(12500.5);
  if (Failed(xl, rc)) return rc;
  xl.Cell("F20").Str("filled");
  if (Failed(xl, rc)) return rc;
  xl.CloseBook(true);
  return xl.ErrorNo();
}

std::vector<std::string> FilesOtherThan(const std::string& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code, a directory that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
  }
  // Directory order is unspecified; sorting gives callers a stable list to compare.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qtest
